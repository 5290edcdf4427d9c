#pragma once
// The build engine's interfaces as the RealMedia export plug-in calls them.
// The engine is a library of its own, loaded at run time, so these are a
// binary interface: component-object style (slot 0 QueryInterface, 1 AddRef,
// 2 Release, the interface's own operations from slot 3), every slot in a
// fixed place. Slots the plug-in never calls are kept as placeholders so the
// ones it does call stay where they are; an engine answers them
// kNotImplemented.
//
// The library exports two functions (C names):
//   SetDLLAccessPath(block)     where the engine's parts are: NUL-terminated
//                               "name=folder" texts, one after another,
//                               ending with an empty text
//   RMACreateRMBuildEngine(&e)  a new engine with one reference
//
// Results: 0 success, kNoMoreItems at the end of a walk, negative failure.
// An object handed out carries a reference for the caller to release.

#include <cstdint>
#include <cstring>

namespace vellum::buildengine {

using Result = std::int32_t;

inline constexpr Result kOk = 0;
inline constexpr Result kNoMoreItems = 0x00040012;
inline constexpr Result kFail = static_cast<Result>(0x80004005);
inline constexpr Result kNoInterface = static_cast<Result>(0x80004002);
inline constexpr Result kNotImplemented = static_cast<Result>(0x80004001);
inline constexpr Result kInvalidArgument = static_cast<Result>(0x80070057);
inline constexpr Result kUnexpected = static_cast<Result>(0x8000FFFF);

inline bool Failed(Result r) {
    return r < 0;
}

struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

inline bool operator==(const Guid& a, const Guid& b) {
    return std::memcmp(&a, &b, sizeof(Guid)) == 0;
}

// The interfaces, and the classes the class factory makes.
inline constexpr Guid kIidUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr Guid kIidInputPin = {
    0x42481750, 0xB9F9, 0x11D1, {0x9A, 0xF8, 0x00, 0x60, 0x97, 0xB7, 0x6F, 0x50}};
inline constexpr Guid kIidTargetSettings = {
    0xFF8DA4C2, 0x00BC, 0x11D2, {0x89, 0xB3, 0x00, 0xC0, 0xF0, 0x17, 0x77, 0x20}};
inline constexpr Guid kIidClassFactory = {
    0x935D1C40, 0x0F6E, 0x11D2, {0xB6, 0x57, 0x00, 0xC0, 0xF0, 0x31, 0x22, 0x53}};
inline constexpr Guid kIidMetaInfo = {
    0x983CB831, 0xBC9D, 0x11D2, {0x87, 0x99, 0x00, 0xC0, 0xF0, 0x31, 0x93, 0x8B}};
inline constexpr Guid kClsidBuffer = {
    0x00001300, 0x0901, 0x11D1, {0x8B, 0x06, 0x00, 0xA0, 0x24, 0x40, 0x6D, 0x59}};
inline constexpr Guid kIidAudioPinProperties = {
    0xF3D20CE2, 0x0611, 0x11D2, {0x89, 0xB6, 0x00, 0xC0, 0xF0, 0x17, 0x77, 0x20}};
inline constexpr Guid kIidVideoPinProperties = {
    0xF3D20CE3, 0x0611, 0x11D2, {0x89, 0xB6, 0x00, 0xC0, 0xF0, 0x17, 0x77, 0x20}};
inline constexpr Guid kClsidMediaSample = {
    0x65CE70C0, 0x0F6B, 0x11D2, {0xB6, 0x57, 0x00, 0xC0, 0xF0, 0x31, 0x22, 0x53}};
inline constexpr Guid kIidMediaSample = {
    0xDD9A31C0, 0x06F8, 0x11D2, {0xB8, 0xB2, 0x00, 0x60, 0x97, 0xB7, 0x6F, 0x50}};

// MIME types of the engine's input pins.
inline constexpr char kMimeAudio[] = "audio/x-pn-realaudio";
inline constexpr char kMimeVideo[] = "video/x-pn-realvideo";
inline constexpr char kMimeEvent[] = "application/x-pn-realevent";
inline constexpr char kMimeImageMap[] = "application/x-pn-imagemap";

// Values the plug-in passes.
inline constexpr std::int32_t kPixelFormatBgr24BottomUp = 0; // video pin properties, slot 8
inline constexpr std::uint32_t kMimeTypeCapacity = 256;

// Target audience codes.
inline constexpr std::int32_t kAudience28K = 0;
inline constexpr std::int32_t kAudience56K = 1;
inline constexpr std::int32_t kAudienceDualIsdn = 3;
inline constexpr std::int32_t kAudienceCorporateLan = 5;
inline constexpr std::int32_t kAudience256K = 6;
inline constexpr std::int32_t kAudience384K = 7;
inline constexpr std::int32_t kAudience512K = 8;

// Audio contents (target settings, slot 9) and video qualities (slot 11).
inline constexpr std::int32_t kAudioVoice = 0;
inline constexpr std::int32_t kAudioVoiceBackground = 1;
inline constexpr std::int32_t kAudioMusic = 2;
inline constexpr std::int32_t kAudioMusicStereo = 3;
inline constexpr std::int32_t kVideoNormal = 0;
inline constexpr std::int32_t kVideoSmoothMotion = 1;
inline constexpr std::int32_t kVideoSharpImage = 2;
inline constexpr std::int32_t kVideoSlideshow = 3;

// Interfaces have no virtual destructor: objects go away through Release,
// and the slot order must not gain the compiler's destructor entries.
struct Unknown {
    virtual Result QueryInterface(const Guid& iid, void** object) = 0; // 0
    virtual std::uint32_t AddRef() = 0;                                // 1
    virtual std::uint32_t Release() = 0;                               // 2

protected:
    ~Unknown() = default;
};

struct Buffer : Unknown {
    virtual Result Get(std::uint8_t** data, std::uint32_t* size) = 0;     // 3
    virtual Result Set(const std::uint8_t* data, std::uint32_t size) = 0; // 4
    virtual Result SetSize(std::uint32_t size) = 0;                       // 5
    virtual std::uint32_t GetSize() = 0;                                  // 6
    virtual std::uint8_t* GetBuffer() = 0;                                // 7

protected:
    ~Buffer() = default;
};

// Slots named ReservedN are never called by the plug-in; they keep their place
// in the table and answer kNotImplemented unless a class has more to say.
struct PropertySet : Unknown {
    virtual Result Reserved3() { return kNotImplemented; }
    virtual Result Reserved4() { return kNotImplemented; }
    virtual Result Reserved5() { return kNotImplemented; }
    virtual Result Reserved6() { return kNotImplemented; }
    virtual Result Reserved7() { return kNotImplemented; }
    virtual Result Reserved8() { return kNotImplemented; }
    virtual Result Reserved9() { return kNotImplemented; }
    virtual Result Reserved10() { return kNotImplemented; }
    virtual Result SetPropertyText(const char* name, Buffer* value) = 0; // 11

protected:
    ~PropertySet() = default;
};

struct MetaInfo : Unknown {
    virtual Result GetPropertySet(PropertySet** set) = 0; // 3

protected:
    ~MetaInfo() = default;
};

struct MediaSample : Unknown {
    // The sample's data (copied), its time in ms and flags.
    virtual Result SetBuffer(const std::uint8_t* data, std::uint32_t size, std::uint32_t time_ms,
                             std::uint16_t flags) = 0; // 3

protected:
    ~MediaSample() = default;
};

struct ClassFactory : Unknown {
    // A new object of the class, queried for the interface.
    virtual Result CreateInstance(const Guid& clsid, const Guid& iid, void** object) = 0; // 3

protected:
    ~ClassFactory() = default;
};

struct InputPin : Unknown {
    virtual Result GetOutputMimeType(char* text, std::uint32_t capacity) = 0; // 3
    virtual Result GetPinProperties(Unknown** properties) = 0;                // 4
    virtual Result Reserved5() { return kNotImplemented; }
    virtual Result Encode(MediaSample* sample) = 0; // 6

protected:
    ~InputPin() = default;
};

struct PinEnumerator : Unknown {
    virtual Result First(Unknown** pin) = 0; // 3
    virtual Result Next(Unknown** pin) = 0;  // 4

protected:
    ~PinEnumerator() = default;
};

struct AudioPinProperties : Unknown {
    virtual std::uint32_t GetSampleRate() = 0;                 // 3
    virtual Result SetSampleRate(std::uint32_t rate) = 0;      // 4
    virtual std::uint32_t GetSampleSize() = 0;                 // 5
    virtual Result SetSampleSize(std::uint32_t bits) = 0;      // 6
    virtual std::uint32_t GetNumChannels() = 0;                // 7
    virtual Result SetNumChannels(std::uint32_t channels) = 0; // 8

protected:
    ~AudioPinProperties() = default;
};

struct VideoPinProperties : Unknown {
    virtual Result GetFrameSize(std::uint32_t* width, std::uint32_t* height) = 0; // 3
    virtual Result SetFrameSize(std::uint32_t width, std::uint32_t height) = 0;   // 4
    virtual std::int32_t GetCropping() = 0;                                       // 5
    virtual Result SetCropping(std::int32_t enabled) = 0;                         // 6
    virtual std::int32_t GetPixelFormat() = 0;                                    // 7
    virtual Result SetPixelFormat(std::int32_t format) = 0;                       // 8
    virtual Result Reserved9() { return kNotImplemented; }
    virtual Result Reserved10() { return kNotImplemented; }
    virtual float GetFrameRate() = 0;                         // 11
    virtual Result SetFrameRate(float frames_per_second) = 0; // 12

protected:
    ~VideoPinProperties() = default;
};

struct ClipProperties : Unknown {
    virtual Result Reserved3() { return kNotImplemented; }
    virtual Result SetIndexed(std::int32_t on) = 0; // 4
    virtual Result Reserved5() { return kNotImplemented; }
    virtual Result SetLive(std::int32_t on) = 0; // 6
    virtual Result Reserved7() { return kNotImplemented; }
    virtual Result SetOutputFilename(const char* name) = 0; // 8
    virtual Result Reserved9() { return kNotImplemented; }
    virtual Result Reserved10() { return kNotImplemented; }
    virtual Result Reserved11() { return kNotImplemented; }
    virtual Result SetTitle(const char* text) = 0; // 12
    virtual Result Reserved13() { return kNotImplemented; }
    virtual Result SetAuthor(const char* text) = 0; // 14
    virtual Result Reserved15() { return kNotImplemented; }
    virtual Result SetCopyright(const char* text) = 0; // 16
    virtual Result Reserved17() { return kNotImplemented; }
    virtual Result SetComment(const char* text) = 0; // 18
    virtual Result Reserved19() { return kNotImplemented; }
    virtual Result SetProtected(std::int32_t on) = 0; // 20
    virtual Result Reserved21() { return kNotImplemented; }
    virtual Result SetRecordable(std::int32_t on) = 0; // 22
    virtual Result Reserved23() { return kNotImplemented; }
    virtual Result SetDownloadable(std::int32_t on) = 0; // 24

protected:
    ~ClipProperties() = default;
};

struct TargetSettings : Unknown {
    virtual Result AddTargetAudience(std::int32_t audience) = 0; // 3
    virtual Result Reserved4() { return kNotImplemented; }
    virtual Result RemoveAllTargetAudiences() = 0; // 5
    virtual Result Reserved6() { return kNotImplemented; }
    virtual Result Reserved7() { return kNotImplemented; }
    virtual Result Reserved8() { return kNotImplemented; }
    virtual Result SetAudioContent(std::int32_t content) = 0; // 9
    virtual Result Reserved10() { return kNotImplemented; }
    virtual Result SetVideoQuality(std::int32_t quality) = 0; // 11

protected:
    ~TargetSettings() = default;
};

struct BuildEngine : Unknown {
    virtual Result GetPinEnumerator(PinEnumerator** pins) = 0;         // 3
    virtual Result GetClipProperties(ClipProperties** properties) = 0; // 4
    virtual Result Reserved5() { return kNotImplemented; }
    virtual Result GetTargetSettings(Unknown** settings) = 0; // 6
    virtual Result Reserved7() { return kNotImplemented; }
    virtual Result Reserved8() { return kNotImplemented; }
    virtual Result SetRealTime(std::int32_t on) = 0; // 9
    virtual Result Reserved10() { return kNotImplemented; }
    virtual Result SetMultiRate(std::int32_t on) = 0; // 11
    virtual Result Reserved12() { return kNotImplemented; }
    virtual Result SetPinEnabled(const char* mime_type, std::int32_t enabled) = 0; // 13
    virtual Result Reserved14() { return kNotImplemented; }
    virtual Result Reserved15() { return kNotImplemented; }
    virtual Result Reserved16() { return kNotImplemented; }
    virtual Result PrepareToEncode() = 0; // 17
    virtual Result DoneEncoding() = 0;    // 18

protected:
    ~BuildEngine() = default;
};

using SetDllAccessPathFunction = Result (*)(const char* block);
using CreateBuildEngineFunction = Result (*)(BuildEngine** engine);

inline constexpr char kSetDllAccessPathName[] = "SetDLLAccessPath";
inline constexpr char kCreateBuildEngineName[] = "RMACreateRMBuildEngine";

// The engine library's file name, looked for in the plug-in's own folder.
inline constexpr char kEngineLibraryName[] = "rmbe3260.so";

} // namespace vellum::buildengine
