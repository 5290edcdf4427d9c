/*
 * Declares, as constexpr VariableDesc values, every animated variable the program registers. Each
 * entry gives a name, an id, a lowest and a highest value and a default, and some add flags and
 * the colours their curve is drawn in. Entries are gathered into arrays that open with a Heading
 * entry. kEffectSingles holds the entries placed under the shared effect heading, and
 * kRegistrationGroups lists every array with a label. kRed, kGreen and kBlue are reused inside
 * groups, and hidden in the chroma key through WithFlags.
 */
#pragma once
// Every variable the program registers, as data. A group is a heading followed
// by its entries, registered in table order; single entries are the ones that
// effects place under the shared "Effect Variables" heading in their own order.
//
// Clips register the rectangle groups, the clip variables and, by kind, the
// text or gradient groups; a video effect registers the effect rectangle, the
// switches, then its own groups and singles; an audio effect starts with the
// switches.

#include <span>
#include <string_view>

#include "variables/variable_desc.h"

namespace vellum {

// --- Clips -------------------------------------------------------------------

// The rectangles' edges have consecutive ids, left, top, right, bottom: code
// that reads a rectangle reads from the left edge's id on.
inline constexpr VariableDesc kSourceLeft{"IDS_SRC_L", 45, 0, 1, 0};
// Ids 45 to 48 run left, top, right and bottom. The defaults 0, 0, 1, 1 make a new source
// rectangle span the whole 0..1 square.
inline constexpr VariableDesc kSourceTop{"IDS_SRC_T", 46, 0, 1, 0};
inline constexpr VariableDesc kSourceRight{"IDS_SRC_R", 47, 0, 1, 1};
inline constexpr VariableDesc kSourceBottom{"IDS_SRC_B", 48, 0, 1, 1};
// Heading first, then the edges in id order; registration follows the table order.
inline constexpr VariableDesc kSourceRectangleVars[] = {
    Heading("IDS_SRC_RECT", 422), kSourceLeft, kSourceTop, kSourceRight, kSourceBottom,
};

// Destination edges may range from -20 to 20, well beyond 0..1 on either side, yet they also start
// as 0, 0, 1, 1.
inline constexpr VariableDesc kDestinationLeft{"IDS_DST_L", 49, -20, 20, 0};
inline constexpr VariableDesc kDestinationTop{"IDS_DST_T", 50, -20, 20, 0};
inline constexpr VariableDesc kDestinationRight{"IDS_DST_R", 51, -20, 20, 1};
inline constexpr VariableDesc kDestinationBottom{"IDS_DST_B", 52, -20, 20, 1};
// Ids 49 to 52 keep the same left, top, right, bottom run that readers count on.
inline constexpr VariableDesc kDestinationRectangleVars[] = {
    Heading("IDS_DST_RECT", 423), kDestinationLeft, kDestinationTop, kDestinationRight,
    kDestinationBottom,
};

inline constexpr VariableDesc kClipVarsHeading = Heading("IDS_CLIP_VARS", 425);
inline constexpr VariableDesc kClipTimeMapper{"IDS_CLIPTIMEMAPPER", 231, 0, 1, 0};
// Ranges -1..1 and starts at 1, unlike the time mapper, which starts at 0.
inline constexpr VariableDesc kStartOpacity{"IDS_START_OPACITY", 554, -1, 1, 1};
// The heading, then the time mapper, then the start opacity; clips register this table after the
// rectangles.
inline constexpr VariableDesc kClipVars[] = {kClipVarsHeading, kClipTimeMapper, kStartOpacity};

// Text clips: colours, font and shadow. A colour group's red, green, blue
// and alpha have consecutive ids: code that reads a colour reads from the red
// one on.
inline constexpr VariableDesc kForegroundRed{"IDS_COLOR_FG_R", 399, 0, 1, 1, kVarPlain, kCurveRed};
// Ids 399 to 402 run red, green, blue, alpha. Only the three colour channels name a curve colour,
// and all four start at 1, so new text starts opaque white.
inline constexpr VariableDesc kForegroundColourVars[] = {
    Heading("IDS_COLOR_FG", 394),
    kForegroundRed,
    {"IDS_COLOR_FG_G", 400, 0, 1, 1, kVarPlain, kCurveGreen},
    {"IDS_COLOR_FG_B", 401, 0, 1, 1, kVarPlain, kCurveBlue},
    {"IDS_COLOR_FG_A", 402, 0, 1, 1},
};

// Ids 395 to 398 in the same order; every channel starts at 0, so a new background is black with
// alpha 0.
inline constexpr VariableDesc kBackgroundRed{"IDS_COLOR_BG_R", 395, 0, 1, 0, kVarPlain, kCurveRed};
inline constexpr VariableDesc kBackgroundColourVars[] = {
    Heading("IDS_COLOR_BG", 393),
    kBackgroundRed,
    {"IDS_COLOR_BG_G", 396, 0, 1, 0, kVarPlain, kCurveGreen},
    {"IDS_COLOR_BG_B", 397, 0, 1, 0, kVarPlain, kCurveBlue},
    {"IDS_COLOR_BG_A", 398, 0, 1, 0},
};

// The size ranges from 5 to 500 and starts at 32; the weight is a 0..1 value starting halfway.
inline constexpr VariableDesc kFontSize{"IDS_STR_FONTSIZE", 280, 5, 500, 32};
inline constexpr VariableDesc kFontWeight{"IDS_STR_FONTWEIGHT", 281, 0, 1, 0.5};
// Italic and underline are animated switches over 0..1, both starting at 0.
inline constexpr VariableDesc kItalic{"IDS_STR_ITALIC", 388, 0, 1, 0, kVarAnimatedSwitch};
inline constexpr VariableDesc kUnderlined{"IDS_STR_UNDERLINE", 389, 0, 1, 0, kVarAnimatedSwitch};
// Size, weight, italic, underline: registered in this order after the heading, though the ids jump
// from 281 to 388.
inline constexpr VariableDesc kFontVars[] = {
    Heading("IDS_STR_FONTVARS", 426), kFontSize, kFontWeight, kItalic, kUnderlined,
};

// Distance starts at 0.02 within 0..1; the angle spans -1..1, and both it and the last entry start
// at 0.
inline constexpr VariableDesc kShadowVars[] = {
    Heading("IDS_STR_SHADOWVARS", 427),
    {"IDS_STR_SDIST", 390, 0, 1, 0.02},
    {"IDS_STR_SANG", 391, -1, 1, 0},
    {"IDS_STR_SINS", 392, 0, 1, 0},
};

// Gradient clips, registered after the rectangles in this corner order. The
// defaults make a new gradient white at the left top, red at the left bottom,
// green at the right top and blue at the right bottom.
inline constexpr VariableDesc kGradientLeftTopRed{
    "IDS_COLOR_LT_R", 656, 0, 1, 1, kVarPlain, kCurveRed,
};
// Ids 656 to 659; all four start at 1, giving the white left-top corner.
inline constexpr VariableDesc kGradientLeftTopVars[] = {
    Heading("IDS_COLOR_LT", 655),
    kGradientLeftTopRed,
    {"IDS_COLOR_LT_G", 657, 0, 1, 1, kVarPlain, kCurveGreen},
    {"IDS_COLOR_LT_B", 658, 0, 1, 1, kVarPlain, kCurveBlue},
    {"IDS_COLOR_LT_A", 659, 0, 1, 1},
};

// Ids 671 to 674 follow the heading's 670.
inline constexpr VariableDesc kGradientLeftBottomRed{
    "IDS_COLOR_LB_R", 671, 0, 1, 1, kVarPlain, kCurveRed,
};
// Red and alpha start at 1, green and blue at 0.
inline constexpr VariableDesc kGradientLeftBottomVars[] = {
    Heading("IDS_COLOR_LB", 670),
    kGradientLeftBottomRed,
    {"IDS_COLOR_LB_G", 672, 0, 1, 0, kVarPlain, kCurveGreen},
    {"IDS_COLOR_LB_B", 673, 0, 1, 0, kVarPlain, kCurveBlue},
    {"IDS_COLOR_LB_A", 674, 0, 1, 1},
};

// Ids 661 to 664 follow the heading's 660.
inline constexpr VariableDesc kGradientRightTopRed{
    "IDS_COLOR_RT_R", 661, 0, 1, 0, kVarPlain, kCurveRed,
};
// Only green and alpha start at 1.
inline constexpr VariableDesc kGradientRightTopVars[] = {
    Heading("IDS_COLOR_RT", 660),
    kGradientRightTopRed,
    {"IDS_COLOR_RT_G", 662, 0, 1, 1, kVarPlain, kCurveGreen},
    {"IDS_COLOR_RT_B", 663, 0, 1, 0, kVarPlain, kCurveBlue},
    {"IDS_COLOR_RT_A", 664, 0, 1, 1},
};

// Ids 666 to 669 follow the heading's 665.
inline constexpr VariableDesc kGradientRightBottomRed{
    "IDS_COLOR_RB_R", 666, 0, 1, 0, kVarPlain, kCurveRed,
};
// Blue and alpha start at 1. The corner headings' ids (655, 670, 660, 665) are not in table order,
// so the table alone sets the corner order.
inline constexpr VariableDesc kGradientRightBottomVars[] = {
    Heading("IDS_COLOR_RB", 665),
    kGradientRightBottomRed,
    {"IDS_COLOR_RB_G", 667, 0, 1, 0, kVarPlain, kCurveGreen},
    {"IDS_COLOR_RB_B", 668, 0, 1, 1, kVarPlain, kCurveBlue},
    {"IDS_COLOR_RB_A", 669, 0, 1, 1},
};

// --- Every effect ------------------------------------------------------------

inline constexpr VariableDesc kEffectLeft{"IDS_EFF_L", 53, 0, 1, 0};
// Ids 53 to 56 continue the left, top, right, bottom run of the clip rectangles.
inline constexpr VariableDesc kEffectTop{"IDS_EFF_T", 54, 0, 1, 0};
inline constexpr VariableDesc kEffectRight{"IDS_EFF_R", 55, 0, 1, 1};
inline constexpr VariableDesc kEffectBottom{"IDS_EFF_B", 56, 0, 1, 1};
// The defaults 0, 0, 1, 1 cover the whole picture; every video effect registers this group first.
inline constexpr VariableDesc kEffectRectangleVars[] = {
    Heading("IDS_EFF_RECT", 424), kEffectLeft, kEffectTop, kEffectRight, kEffectBottom,
};

// Enable is a fixed switch and toggle an animated one; both start at 1.
inline constexpr VariableDesc kEffectEnable{"IDS_EFFECT_ENABLE", 519, 0, 1, 1, kVarFixedSwitch};
inline constexpr VariableDesc kEffectToggle{"IDS_EFFECT_TOGGLE", 520, 0, 1, 1, kVarAnimatedSwitch};
// Video effects register this right after the effect rectangle; audio effects start with it.
inline constexpr VariableDesc kEffectSwitchVars[] = {
    Heading("IDS_EFFECT_SWITCHES", 521),
    kEffectEnable,
    kEffectToggle,
};

// --- Effect variables: the shared heading and the singles under it -----------

inline constexpr VariableDesc kEffectVarsHeading = Heading("IDS_EFFECT_VARS", 428);
// The singles' order here only fixes kEffectSingles; each effect places the ones it uses in its
// own order.
inline constexpr VariableDesc kEffectLevel{"IDS_EFFECT_LEVEL", 74, 0, 1, 1};
inline constexpr VariableDesc kVolume{"IDS_VOLUME", 123, 0, 1, 1};
// Pan and opacity span -1..1 and start in the middle, at 0.
inline constexpr VariableDesc kPan{"IDS_PAN", 150, -1, 1, 0};
inline constexpr VariableDesc kOpacity{"IDS_OPACITY", 104, -1, 1, 0};
inline constexpr VariableDesc kBrightness1{"IDS_BRIGHTNESS1", 286, 0, 1, 0};
// The second brightness starts at 1 and the first at 0, both within 0..1.
inline constexpr VariableDesc kBrightness2{"IDS_BRIGHTNESS2", 287, 0, 1, 1};
inline constexpr VariableDesc kDistortX{"IDS_DISTORTX", 298, -1, 1, 0};
inline constexpr VariableDesc kDistortY{"IDS_DISTORTY", 299, -1, 1, 0};
// Both centre coordinates start at 0.5, the middle of 0..1.
inline constexpr VariableDesc kCenterX{"IDS_CENTERX", 269, 0, 1, 0.5};
inline constexpr VariableDesc kCenterY{"IDS_CENTERY", 270, 0, 1, 0.5};
// The angle spans -360..360 and the rotations -100..100, both starting at 0.
inline constexpr VariableDesc kAngle{"IDS_ANGLE", 267, -360, 360, 0};
inline constexpr VariableDesc kRotations{"IDS_ROTATIONS", 268, -100, 100, 0};
// The only range that does not start at a whole number: 0.7 to 0.99, starting at its lowest.
inline constexpr VariableDesc kSmoothing{"IDS_SMOOTHING", 277, 0.7, 0.99, 0.7};
inline constexpr VariableDesc kProgress{"IDS_PROGRESS", 276, -1, 1, 0};
inline constexpr VariableDesc kWipeAngle{"IDS_WIPEANGLE", 283, 0, 360, 0};
// Ranges 0..100, where most singles stay within -1..1.
inline constexpr VariableDesc kPatternDisplacement{"IDS_EFF_PATDIS", 441, 0, 100, 0};
inline constexpr VariableDesc kShadowSize{"IDS_SHADOW_SIZE", 678, 0, 1, 0.25};
// The frame size is capped at 0.25 and starts at 0.1; the shading spans -1..1 from 0.
inline constexpr VariableDesc kFrameSize{"IDS_FRAME_SIZE", 685, 0, 0.25, 0.1};
inline constexpr VariableDesc kFrameShading{"IDS_FRAME_SHADING", 686, -1, 1, 0};
// The key colour as a plain animated value (the bubble's fill colour); on-
// screen picking sets it.
inline constexpr VariableDesc kRed{"IDS_RED", 38, 0, 1, 0, kVarPlain, kCurveRed};
// Ids 38 to 40 run red, green, blue, each drawn in its own colour.
inline constexpr VariableDesc kGreen{"IDS_GREEN", 39, 0, 1, 0, kVarPlain, kCurveGreen};
// These three stay out of kEffectSingles and are registered through the rgb key and chroma key
// groups.
inline constexpr VariableDesc kBlue{"IDS_BLUE", 40, 0, 1, 0, kVarPlain, kCurveBlue};

// --- Effect variable groups --------------------------------------------------

// The convolution effects: the matrix group, then the effect level single.
inline constexpr VariableDesc kMatrixSize{"IDS_MATRIX_SIZE", 73, 3, 32, 3};
// The size ranges from 3 to 32 and starts at its lowest; the effect level single follows this
// group in the convolution effects.
inline constexpr VariableDesc kMatrixVars[] = {
    Heading("IDS_MATRIXVARS_01", 438),
    kMatrixSize,
};

// Bands are registered from the lowest up.
inline constexpr VariableDesc kLowBand{"IDS_COMP4", 518, 0, 1, 0.25};
// Ids count down from 518 to 515 as the bands go up, so the table order, not the ids, gives the
// lowest-first registration.
inline constexpr VariableDesc kMediumLowBand{"IDS_COMP3", 517, 0, 1, 0.5};
inline constexpr VariableDesc kMediumHighBand{"IDS_COMP2", 516, 0, 1, 0.75};
inline constexpr VariableDesc kHighBand{"IDS_COMP1", 515, 0, 1, 1};
// The defaults step evenly: 0.25, 0.5, 0.75, 1.
inline constexpr VariableDesc kCompressorVars[] = {
    Heading("IDS_COMPRESS4", 514), kLowBand, kMediumLowBand, kMediumHighBand, kHighBand,
};

inline constexpr VariableDesc kAdjustRed{"IDS_ADJ_RED", 107, -1, 1, 0};
inline constexpr VariableDesc kAdjustGreen{"IDS_ADJ_GREEN", 108, -1, 1, 0};
inline constexpr VariableDesc kAdjustBlue{"IDS_ADJ_BLUE", 109, -1, 1, 0};
inline constexpr VariableDesc kAdjustSaturation{"IDS_ADJ_SATURATION", 240, 0, 1, 1};
inline constexpr VariableDesc kAdjustOpacity{"IDS_ADJ_OPACITY", 110, -1, 1, 0};
// Saturation sits before opacity, though its id 240 lies outside the 107 to 110 run of the others.
inline constexpr VariableDesc kAdjusterVars[] = {
    Heading("IDS_ADJVARS_01", 430),
    kAdjustRed,
    kAdjustGreen,
    kAdjustBlue,
    kAdjustSaturation,
    kAdjustOpacity,
};

// What each channel's lowest (0) and highest (1) byte maps to.
inline constexpr VariableDesc kMapRedHigh{"IDS_MAP_RED_1", 113, 0, 1, 1, kVarPlain, kCurveRed};
inline constexpr VariableDesc kMapGreenHigh{
    "IDS_MAP_GREEN_1", 115, 0, 1, 1, kVarPlain, kCurveGreen,
};
inline constexpr VariableDesc kMapBlueHigh{"IDS_MAP_BLUE_1", 117, 0, 1, 1, kVarPlain, kCurveBlue};
// The high entries start at 1 and the low ones at 0, so each channel's 0 maps to 0 and its 1 to 1
// until edited.
inline constexpr VariableDesc kMapOpacityHigh{"IDS_MAP_OPACITY_1", 119, 0, 1, 1};
inline constexpr VariableDesc kMapRedLow{"IDS_MAP_RED_0", 112, 0, 1, 0, kVarPlain, kCurveRed};
inline constexpr VariableDesc kMapGreenLow{"IDS_MAP_GREEN_0", 114, 0, 1, 0, kVarPlain, kCurveGreen};
inline constexpr VariableDesc kMapBlueLow{"IDS_MAP_BLUE_0", 116, 0, 1, 0, kVarPlain, kCurveBlue};
inline constexpr VariableDesc kMapOpacityLow{"IDS_MAP_OPACITY_0", 118, 0, 1, 0};
// The highs are registered before the lows, though each high's id is the one after its low (112
// and 113 for red).
inline constexpr VariableDesc kMapperVars[] = {
    Heading("IDS_MAPVARS_01", 431),
    kMapRedHigh,
    kMapGreenHigh,
    kMapBlueHigh,
    kMapOpacityHigh,
    kMapRedLow,
    kMapGreenLow,
    kMapBlueLow,
    kMapOpacityLow,
};

inline constexpr VariableDesc kRadius1{"IDS_RADIUS_1", 187, 0, 1, 0.5};
inline constexpr VariableDesc kRadius2{"IDS_RADIUS_2", 188, 0, 1, 0.25};
// The first radius starts at 0.5 and the second at 0.25, both within 0..1.
inline constexpr VariableDesc kRadiiVars[] = {
    Heading("IDS_RADII_01", 432),
    kRadius1,
    kRadius2,
};

inline constexpr VariableDesc kSize1{"IDS_SIZE1", 249, 0, 1, 1};
inline constexpr VariableDesc kSize2{"IDS_SIZE2", 250, 0, 1, 0.5};
// The first size starts at 1 and the second at 0.5.
inline constexpr VariableDesc kSizeVars[] = {
    Heading("IDS_SIZE_01", 433),
    kSize1,
    kSize2,
};

// Positions span -10..10 from 0, and frequencies 0.1..10 from 1.
inline constexpr VariableDesc kTopPosition{"IDS_ROTX_TOP_POS", 445, -10, 10, 0};
inline constexpr VariableDesc kTopFrequency{"IDS_ROTX_TOP_FREQ", 448, 0.1, 10, 1};
inline constexpr VariableDesc kBottomPosition{"IDS_ROTX_BOT_POS", 447, -10, 10, 0};
inline constexpr VariableDesc kBottomFrequency{"IDS_ROTX_BOT_FREQ", 455, 0.1, 10, 1};
// The ids 445, 448, 447 and 455 are not consecutive, so this group cannot be read by counting from
// its first id.
inline constexpr VariableDesc kRotateXVars[] = {
    Heading("IDS_EFF_ROTX", 443), kTopPosition, kTopFrequency, kBottomPosition, kBottomFrequency,
};

// The same ranges and defaults as the rotate-x group.
inline constexpr VariableDesc kLeftPosition{"IDS_ROTY_LEF_POS", 451, -10, 10, 0};
inline constexpr VariableDesc kLeftFrequency{"IDS_ROTY_LEF_FREQ", 454, 0.1, 10, 1};
inline constexpr VariableDesc kRightPosition{"IDS_ROTY_RIT_POS", 453, -10, 10, 0};
inline constexpr VariableDesc kRightFrequency{"IDS_ROTY_RIT_FREQ", 456, 0.1, 10, 1};
// The ids 451, 454, 453 and 456 are not in order either.
inline constexpr VariableDesc kRotateYVars[] = {
    Heading("IDS_EFF_ROTY", 449), kLeftPosition, kLeftFrequency, kRightPosition, kRightFrequency,
};

// Each tolerance starts at 0.1 within 0..1 and is drawn in its channel's colour.
inline constexpr VariableDesc kRedTolerance{
    "IDS_RED_TOLERANCE", 42, 0, 1, 0.1, kVarPlain, kCurveRed,
};
inline constexpr VariableDesc kGreenTolerance{
    "IDS_GREEN_TOLERANCE", 43, 0, 1, 0.1, kVarPlain, kCurveGreen,
};
inline constexpr VariableDesc kBlueTolerance{
    "IDS_BLUE_TOLERANCE", 44, 0, 1, 0.1, kVarPlain, kCurveBlue,
};
// The key colour singles are reused here, ahead of their three tolerances.
inline constexpr VariableDesc kRgbKeyVars[] = {
    Heading("IDS_RGBKEYVARS", 436),
    kRed,
    kGreen,
    kBlue,
    kRedTolerance,
    kGreenTolerance,
    kBlueTolerance,
};

// The chroma key keeps its key colour (picked on screen) out of the value list,
// and draws its tolerance as a red and a blue curve.
inline constexpr VariableDesc kChromaTolerance{
    "IDS_CHROMA_TOLERANCE", 242, 0, 1, 0.1, kVarPlain, kCurveRed, kCurveBlue,
};
// One luma tolerance, with the same range and default as the chroma one.
inline constexpr VariableDesc kLumaTolerance{"IDS_LUMA_TOLERANCE", 246, 0, 1, 0.1};
// The key colour entries are kRed, kGreen and kBlue with kVarHidden, keeping their ids, ranges and
// defaults.
inline constexpr VariableDesc kChromaKeyVars[] = {
    Heading("IDS_YUVKEYVARS", 437),
    WithFlags(kRed, kVarHidden),
    WithFlags(kGreen, kVarHidden),
    WithFlags(kBlue, kVarHidden),
    kChromaTolerance,
    kLumaTolerance,
};

// Ids 681 to 684; the colour channels all start at 0.5, a middle grey.
inline constexpr VariableDesc kFrameRed{"IDS_COLOR_FRAME_R", 681, 0, 1, 0.5, kVarPlain, kCurveRed};
inline constexpr VariableDesc kFrameGreen{
    "IDS_COLOR_FRAME_G", 682, 0, 1, 0.5, kVarPlain, kCurveGreen,
};
inline constexpr VariableDesc kFrameBlue{
    "IDS_COLOR_FRAME_B", 683, 0, 1, 0.5, kVarPlain, kCurveBlue,
};
// Alpha starts at 1, so the frame starts opaque.
inline constexpr VariableDesc kFrameAlpha{"IDS_COLOR_FRAME_A", 684, 0, 1, 1};
inline constexpr VariableDesc kFrameColourVars[] = {
    Heading("IDS_COLOR_FRAME", 680), kFrameRed, kFrameGreen, kFrameBlue, kFrameAlpha,
};

// Every table above, for code that walks them all (checks, lookups by name).
struct RegistrationGroup {
    // A plain text name for checks and lookups, not a string id.
    std::string_view label;
    // Views one of the namespace-scope arrays above, which live for the whole run, so the span
    // stays valid.
    std::span<const VariableDesc> entries;
};

// The shared heading first, then every single; the key colour singles are left out.
inline constexpr VariableDesc kEffectSingles[] = {
    kEffectVarsHeading,
    kEffectLevel,
    kVolume,
    kPan,
    kOpacity,
    kBrightness1,
    kBrightness2,
    kDistortX,
    kDistortY,
    kCenterX,
    kCenterY,
    kAngle,
    kRotations,
    kSmoothing,
    kProgress,
    kWipeAngle,
    kPatternDisplacement,
    kShadowSize,
    kFrameSize,
    kFrameShading,
};

// One entry per table, clips first and effects after, in declaration order; each clip or effect
// still decides its own registration order.
inline constexpr RegistrationGroup kRegistrationGroups[] = {
    {"source rectangle", kSourceRectangleVars},
    {"destination rectangle", kDestinationRectangleVars},
    {"clip variables", kClipVars},
    {"foreground colour", kForegroundColourVars},
    {"background colour", kBackgroundColourVars},
    {"font", kFontVars},
    {"shadow", kShadowVars},
    {"gradient left top", kGradientLeftTopVars},
    {"gradient left bottom", kGradientLeftBottomVars},
    {"gradient right top", kGradientRightTopVars},
    {"gradient right bottom", kGradientRightBottomVars},
    {"effect rectangle", kEffectRectangleVars},
    {"effect switches", kEffectSwitchVars},
    {"effect singles", kEffectSingles},
    {"matrix", kMatrixVars},
    {"compressor", kCompressorVars},
    {"adjuster", kAdjusterVars},
    {"mapper", kMapperVars},
    {"radii", kRadiiVars},
    {"size", kSizeVars},
    {"rotate x", kRotateXVars},
    {"rotate y", kRotateYVars},
    {"rgb key", kRgbKeyVars},
    {"chroma key", kChromaKeyVars},
    {"frame colour", kFrameColourVars},
};

} // namespace vellum
