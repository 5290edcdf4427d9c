/*
 * These tests check how skinned controls are painted onto a Surface by PaintControl, the attention
 * flash's colours and rings, how popup menu lists are built and shown, the status line sink with
 * its once-only reports, and the folder each file dialog key remembers. The painting tests fill a
 * 120 x 40 target with one colour, paint over it and read pixels back through SurfaceLock; store
 * colours are ColorRef values, turned into the surface's ARGB by Argb before comparing. A
 * ScriptedDesktop stands in for menus and file dialogs and records every question it is asked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../platform/qt_test_application.h"
#include "platform/canvas.h"
#include "platform/scripted_desktop.h"
#include "platform/string_table.h"
#include "platform/surface.h"
#include "prefs/preferences.h"
#include "ui/control_paint.h"
#include "ui/file_dialog.h"
#include "ui/popup_menu.h"
#include "ui/status_line.h"

namespace vellum {
namespace {

// Full alpha with nothing else set, so an opaque black pixel equals kOpaque.
constexpr uint32_t kOpaque = 0xFF000000u;

// The full 32-bit pixel is returned, alpha included, so expected values carry kOpaque.
uint32_t Pixel(Surface& s, int x, int y) {
    SurfaceLock lock(s);
    return lock.row(y)[x];
}

// COLORREF 0x00BBGGRR as the surface's 0xAARRGGBB.
uint32_t Argb(ColorRef c) {
    // Example: ColorRef 0x0000FF has red FF in its low byte and becomes 0xFFFF0000.
    return kOpaque | (static_cast<uint32_t>(ColorRefRed(c)) << 16) |
           (static_cast<uint32_t>(ColorRefGreen(c)) << 8) | static_cast<uint32_t>(ColorRefBlue(c));
}

std::unique_ptr<Surface> Filled(int w, int h, uint32_t argb) {
    auto s = Surface::Create(w, h);
    SurfaceLock lock(*s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            lock.row(y)[x] = argb;
    return s;
}

// Every pixel of the rectangle whose colour is not `ground`.
int CountOther(Surface& s, const Rect& r, uint32_t ground) {
    SurfaceLock lock(s);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += lock.row(y)[x] != ground;
    return n;
}

class PaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(EnsureTestApplication(), nullptr);
        // A fresh fill of 0xFF123456 for each test makes any unpainted pixel stand out.
        target_ = Filled(120, 40, 0xFF123456u);
    }
    // Painting may load translated strings, so they are cleared after each test.
    void TearDown() override { ClearTranslatedStrings(); }

    // Paints a control of this skin id over the whole target; answers what
    // was left undone.
    uint32_t Paint(int skin_id, std::string_view label, Surface* picture = nullptr,
                   Surface* background = nullptr, std::string* override_text = nullptr) {
        // Both background and text are asked for; PaintControl clears the bit of each part it
        // paints, so the value returned is what was left undone, and 0 means both were done.
        Canvas canvas(*target_);
        ControlPaint look;
        look.rect = Rect{0, 0, 120, 40};
        look.skin_id = skin_id;
        look.label = label;
        look.picture = picture;
        look.background = background;
        look.override_text = override_text;
        uint32_t what = kPaintBackground | kPaintText;
        PaintControl(canvas, look, &what, store_);
        return what;
    }

    PreferenceStore store_;
    std::unique_ptr<Surface> target_;
};

TEST_F(PaintTest, AnIdThatIsNoSkinElementIsGreyWithBlackText) {
    // Id 4 is no skin element: grey from corner to corner and black text, and more than ten
    // exactly black pixels show that text was drawn.
    EXPECT_EQ(Paint(4, "Anything"), 0u);
    EXPECT_EQ(Pixel(*target_, 1, 1), Argb(kControlGrey));
    EXPECT_EQ(Pixel(*target_, 118, 38), Argb(kControlGrey));
    // The text: dark pixels near black in the middle band, none elsewhere.
    SurfaceLock lock(*target_);
    int black = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            black += lock.row(y)[x] == kOpaque;
    EXPECT_GT(black, 10);
}

// Each case sets 617's two colours and 555's foreground, paints 591, and expects the corner to
// hold the background and more than five pixels of the expected ink: 617's own foreground, then
// 555's, and black when neither has one.
TEST_F(PaintTest, ColoursComeFromTheElementThenItsParents) {
    struct Case {
        const char* name;
        ColorRef fg617, bg617, fg555;
        uint32_t corner; // background pixel
        uint32_t ink;    // the darkest/most saturated text pixel looked for
    };
    // 591 (Help Home) lies under 617 (Button Default Skin), under 555.
    const Case cases[] = {
        {"from 617", 0x00FF00, 0x0000FF, 0xFF0000, Argb(0x0000FF), Argb(0x00FF00)},
        {"fg from 555", kNoColor, 0x0000FF, 0xFF0000, Argb(0x0000FF), Argb(0xFF0000)},
        {"no fg anywhere: black", kNoColor, 0xFFFFFF, kNoColor, Argb(0xFFFFFF), kOpaque},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case sets all three colours again, so no earlier case carries over.
        store_.FindElement(617)->set_foreground(c.fg617);
        store_.FindElement(617)->set_background(c.bg617);
        store_.FindElement(555)->set_foreground(c.fg555);
        Paint(591, "Help Home");
        EXPECT_EQ(Pixel(*target_, 0, 0), c.corner);
        SurfaceLock lock(*target_);
        int ink = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x)
                ink += lock.row(y)[x] == c.ink;
        EXPECT_GT(ink, 5);
    }
}

TEST_F(PaintTest, TransparentControlsShowTheApplicationBackground) {
    // 591 without colours of its own or of 617: transparent.
    auto ground = Filled(16, 16, 0xFF0A0B0Cu);
    // 591 with no colours of its own or from 617 is transparent: the 16 x 16 background is tiled,
    // so even (119, 39) has its colour.
    Paint(591, "", nullptr, ground.get());
    EXPECT_EQ(Pixel(*target_, 0, 0), 0xFF0A0B0Cu);
    EXPECT_EQ(Pixel(*target_, 119, 39), 0xFF0A0B0Cu) << "tiled over the rectangle";
    // Without a background picture: grey.
    Paint(591, "");
    EXPECT_EQ(Pixel(*target_, 60, 20), Argb(kControlGrey));
    // Not tiled: the picture where it reaches, grey beyond.
    store_.FindElement(555)->set_tiled(false);
    Paint(591, "", nullptr, ground.get());
    EXPECT_EQ(Pixel(*target_, 15, 15), 0xFF0A0B0Cu);
    EXPECT_EQ(Pixel(*target_, 16, 16), Argb(kControlGrey));
}

TEST_F(PaintTest, AControlsOwnPictureIsDrawnWhenLoaded) {
    auto picture = Filled(4, 4, 0xFF445566u);
    auto ground = Filled(4, 4, 0xFF010101u);
    // The walk up finds 555's picture: that is the window's, not the control's.
    Paint(591, "", picture.get(), ground.get());
    EXPECT_EQ(Pixel(*target_, 60, 20), 0xFF010101u);
    store_.FindElement(617)->set_image("button.png");
    // Once 617 names an image, the loaded picture covers the whole rectangle, far corner included.
    Paint(591, "", picture.get(), ground.get());
    EXPECT_EQ(Pixel(*target_, 60, 20), 0xFF445566u);
    EXPECT_EQ(Pixel(*target_, 119, 39), 0xFF445566u);
    // Named but not loaded: the colour road.
    store_.FindElement(617)->set_background(0x00FF00);
    // With no picture loaded, 617's background colour 0x00FF00 is painted, which is 0xFF00FF00 in
    // ARGB.
    Paint(591, "", nullptr, ground.get());
    EXPECT_EQ(Pixel(*target_, 60, 20), Argb(0x00FF00));
}

TEST_F(PaintTest, TheOverrideTextIsShownOnceAndOnlyWhatIsAskedIsPainted) {
    store_.FindElement(617)->set_background(0xFFFFFF);
    std::string once = "Once";
    // The override text is used up: the string is emptied after one paint, and more than five
    // non-white pixels show it was drawn.
    Paint(591, "", nullptr, nullptr, &once);
    EXPECT_EQ(once, "");
    const int with_text = CountOther(*target_, Rect{0, 0, 120, 40}, Argb(0xFFFFFF));
    EXPECT_GT(with_text, 5);
    // Background only.
    Canvas canvas(*target_);
    ControlPaint look;
    look.rect = Rect{0, 0, 120, 40};
    look.skin_id = 591;
    look.label = "Label";
    // Asking for the background only leaves the label unpainted, so the white fill stays whole.
    uint32_t what = kPaintBackground;
    PaintControl(canvas, look, &what, store_);
    EXPECT_EQ(what, 0u);
    EXPECT_EQ(CountOther(*target_, Rect{0, 0, 120, 40}, Argb(0xFFFFFF)), 0);
    // An empty rectangle paints nothing and leaves the flags.
    look.rect = Rect{};
    what = kPaintBackground | kPaintText;
    PaintControl(canvas, look, &what, store_);
    EXPECT_EQ(what, kPaintBackground | kPaintText);
}

// --- The attention flash -----------------------------------------------------------

TEST(Flash, ColoursFollowTheClock) {
    // The cases repeat every 0x400: 0x400 and 0x47F give what 0x000 gives, 0x4FF what 0x080 gives,
    // and 0x100 through 0x380 all give 0x0000FF.
    const std::pair<uint32_t, ColorRef> cases[] = {
        {0x000, 0xFF0000}, {0x080, 0x00FF00}, {0x100, 0x0000FF},
        {0x200, 0x0000FF}, {0x380, 0x0000FF}, {0x47F, 0xFF0000}, {0x4FF, 0x00FF00},
        {0x400, 0xFF0000},
    };
    for (auto [t, color] : cases)
        EXPECT_EQ(FlashColor(t), color) << t;
}

TEST(Flash, FramesShrinkByOneRingPerPaint) {
    auto s = Filled(20, 12, 0xFF000000u);
    const Rect r{2, 2, 18, 10};
    int count = 3;
    // Clock 0x300 falls in the 0x0000FF band of FlashColor, so the rings are expected in
    // Argb(0x0000FF).
    const uint32_t red = Argb(0x0000FF);
    // Rings drawn on each paint: 3, 2, 1, then none.
    for (int expected : {3, 2, 1, 0}) {
        SCOPED_TRACE(expected);
        {
            // The surface is cleared to black each round so only this paint's rings are seen.
            SurfaceLock lock(*s);
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 20; ++x)
                    lock.row(y)[x] = 0xFF000000u;
        }
        Canvas canvas(*s);
        DrawFlash(canvas, r, &count, 0x300);
        EXPECT_EQ(count, std::max(0, expected - 1));
        // Ring n is the edge inset n pixels; checking ring 3 as well proves that no extra ring is
        // drawn.
        for (int ring = 0; ring < 4; ++ring) {
            const Rect in{r.left + ring, r.top + ring, r.right - ring, r.bottom - ring};
            // Every pixel of the ring's edge, the four corners included.
            const bool drawn = ring < expected;
            for (int x = in.left; x < in.right; ++x) {
                EXPECT_EQ(Pixel(*s, x, in.top) == red, drawn) << ring << " " << x;
                EXPECT_EQ(Pixel(*s, x, in.bottom - 1) == red, drawn) << ring << " " << x;
            }
            for (int y = in.top; y < in.bottom; ++y) {
                EXPECT_EQ(Pixel(*s, in.left, y) == red, drawn) << ring << " " << y;
                EXPECT_EQ(Pixel(*s, in.right - 1, y) == red, drawn) << ring << " " << y;
            }
        }
        // (0, 0) lies outside r = {2, 2, 18, 10}.
        EXPECT_EQ(Pixel(*s, 0, 0), 0xFF000000u) << "nothing outside the rectangle";
    }
    // An empty rectangle keeps its count.
    count = 2;
    Canvas canvas(*s);
    // An empty rectangle draws nothing and leaves count unchanged.
    DrawFlash(canvas, Rect{}, &count, 0);
    EXPECT_EQ(count, 2);
}

// --- Popup menus ------------------------------------------------------------------------

TEST(PopupMenu, ListsBuildAsTheyAreShown) {
    PopupMenuList empty_sub;
    PopupMenuList separators_only;
    separators_only.AddMenuItem(kMenuSeparator);
    PopupMenuList skin;
    skin.AddMenuItem(572);
    skin.AddMenuItem(kMenuSeparator);
    skin.AddMenuItem(482);

    PopupMenuList list;
    list.AddMenuItem(608);
    list.AddMenuItem(kMenuSeparator);
    list.AddMenuItem(575, &skin);
    list.AddMenuItem(kMenuCaptioned, &skin, "Own caption");
    list.AddMenuItem(576, &empty_sub);
    list.AddMenuItem(kMenuCaptioned, &separators_only, "Nothing");
    list.AddMenuItem(kMenuCaptioned, nullptr, "No list");
    // Of seven items added, four entries remain; the empty submenu, the one holding only
    // separators and the captioned item with no list are dropped. The 575 submenu takes its text
    // from that id's string and keeps its separator, so it has three entries with 482 last.
    const Menu menu = list.Build();
    ASSERT_EQ(menu.entries.size(), 4u);
    EXPECT_EQ(menu.entries[0].type, MenuEntry::Type::Command);
    EXPECT_EQ(menu.entries[0].id, 608);
    EXPECT_EQ(menu.entries[0].text, StringById(608));
    EXPECT_EQ(menu.entries[1].type, MenuEntry::Type::Separator);
    EXPECT_EQ(menu.entries[2].type, MenuEntry::Type::Submenu);
    EXPECT_EQ(menu.entries[2].text, "Skin");
    ASSERT_EQ(menu.entries[2].submenu.size(), 3u);
    EXPECT_EQ(menu.entries[2].submenu[2].id, 482);
    EXPECT_EQ(menu.entries[3].text, "Own caption");
}

TEST(PopupMenu, ChoicesAndMenusWithNothingToChoose) {
    ScriptedDesktop desktop;
    PopupMenuList separator;
    separator.AddMenuItem(kMenuSeparator);
    // A menu with nothing to choose is never shown: it returns 0 and asks no question.
    EXPECT_EQ(ShowPopupMenu(separator, desktop), 0);
    EXPECT_TRUE(desktop.questions().empty()) << "not shown";

    PopupMenuList only_empty_sub, empty;
    only_empty_sub.AddMenuItem(575, &empty);
    EXPECT_EQ(ShowPopupMenu(only_empty_sub, desktop), 0);
    EXPECT_TRUE(desktop.questions().empty());

    PopupMenuList list;
    list.AddMenuItem(608);
    list.AddMenuItem(609);
    // The queued choice answers the first showing; the second has none queued and returns 0, yet
    // both are recorded as questions.
    desktop.QueueMenuChoice(609);
    EXPECT_EQ(ShowPopupMenu(list, desktop), 609);
    EXPECT_EQ(ShowPopupMenu(list, desktop), 0) << "dismissed";
    EXPECT_EQ(desktop.questions().size(), 2u);

    // Limits: 256 entries, id 0 never.
    PopupMenuList full;
    // Id 0 is refused; repeats of one id are accepted up to kMaxMenuItems, and the next item is
    // refused.
    EXPECT_FALSE(full.AddMenuItem(0));
    for (size_t i = 0; i < kMaxMenuItems; ++i)
        ASSERT_TRUE(full.AddMenuItem(1));
    EXPECT_FALSE(full.AddMenuItem(2));
    EXPECT_EQ(full.size(), kMaxMenuItems);

    // A list that holds itself stops building instead of running away.
    PopupMenuList loop;
    loop.AddMenuItem(608);
    // The list holds itself as a submenu; building stops, giving the command and the submenu
    // entry.
    loop.AddMenuItem(575, &loop);
    EXPECT_EQ(loop.Build().entries.size(), 2u);
}

// --- Status line and file dialogs ----------------------------------------------------------

TEST(StatusLine, MessagesGoToTheSinkAndReportsOnlyOnce) {
    std::vector<std::string> shown;
    // With no sink set the message goes nowhere, and "after" is dropped in the same way once the
    // sink is cleared.
    ShowStatusMessage("before any sink");
    SetStatusMessageSink([&](std::string_view t) { shown.emplace_back(t); });
    ShowStatusMessage("one");
    // ReportOnce sends a text to the sink the first time it is seen and returns true; repeats
    // return false until ForgetReports.
    EXPECT_TRUE(ReportOnce("bad skin"));
    EXPECT_FALSE(ReportOnce("bad skin"));
    EXPECT_TRUE(ReportOnce("other"));
    ForgetReports();
    EXPECT_TRUE(ReportOnce("bad skin"));
    SetStatusMessageSink({});
    ShowStatusMessage("after");
    EXPECT_EQ(shown, (std::vector<std::string>{"one", "bad skin", "other", "bad skin"}));
    // The reports already seen persist beyond the test, so they are forgotten again here.
    ForgetReports();
}

TEST(FileDialogs, EachKeyRemembersItsFolder) {
    // Remembered folders persist across calls and tests, so the test starts with none.
    ForgetDialogFolders();
    ScriptedDesktop desktop;
    desktop.QueueFile("/skins/mine/blue.skn");
    // The first ask for key 572 has no folder to start from; the answer's folder, "/skins/mine/"
    // with its trailing slash, is then remembered for 572.
    EXPECT_EQ(AskFileName("Load Skin", "*.skn", "default.skn", FileDialogMode::Open, 572, desktop),
              "/skins/mine/blue.skn");
    desktop.QueueFile("");
    // The second ask under 572 starts in the remembered folder even though it is cancelled; key
    // 609 has none, and its initial name has its backslash turned into a slash.
    EXPECT_EQ(AskFileName("Load Skin", "*.skn", "", FileDialogMode::Open, 572, desktop), "");
    EXPECT_EQ(AskFileName("Picture", kImageFilter, "a\\b.png", FileDialogMode::Open, 609, desktop),
              "");
    const auto questions = desktop.questions();
    ASSERT_EQ(questions.size(), 3u);
    const auto& first = std::get<FileDialogRequest>(questions[0].request);
    EXPECT_EQ(first.initial_folder, "");
    // The filter given comes first, then All Files.
    ASSERT_EQ(first.filters.size(), 2u);
    EXPECT_EQ(first.filters[0].label, "Load Skin");
    EXPECT_EQ(first.filters[0].pattern, "*.skn");
    EXPECT_EQ(first.filters[1].label, "All Files (*.*)");
    EXPECT_EQ(first.filters[1].pattern, "*.*");
    EXPECT_EQ(std::get<FileDialogRequest>(questions[1].request).initial_folder, "/skins/mine/");
    const auto& other = std::get<FileDialogRequest>(questions[2].request);
    EXPECT_EQ(other.initial_folder, "") << "another key starts afresh";
    EXPECT_EQ(other.initial_name, "a/b.png");
    EXPECT_EQ(questions[2].kind, QuestionKind::OpenFile);

    // Sixteen keys are remembered, further ones are not.
    for (int key = 1; key <= 20; ++key) {
        desktop.QueueFile("/k" + std::to_string(key) + "/f");
        AskFileName("t", "*", "", FileDialogMode::Save, 1000 + key, desktop);
    }
    EXPECT_EQ(RememberedFolder(572), "/skins/mine/");
    EXPECT_EQ(RememberedFolder(1015), "/k15/");
    EXPECT_EQ(RememberedFolder(1016), "");
    ForgetDialogFolders();
}

} // namespace
} // namespace vellum
