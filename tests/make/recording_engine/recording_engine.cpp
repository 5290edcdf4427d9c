// A build engine that writes nothing and records every call the RealMedia
// plug-in makes, for the tests to read back: "<object>.<slot> <operation>
// <arguments>" one line each. It is built under the engine's library name
// into a folder of its own, beside a second copy of the plug-in.
//
// Test controls (C names): RecordingEngineLog, RecordingEngineClear,
// RecordingEngineReferences (references held on all its objects, engine
// included), RecordingEngineOmitPin (the walk leaves out a MIME type),
// RecordingEngineFail (the named operation answers failure) and
// RecordingEngineLastVideo (a copy of the last picture encoded).

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "plugin/plugin_interface.h"
#include "streamout/build_engine.h"
#include "streamout/engine/counted_objects.h"

using namespace vellum::buildengine;

namespace {

// Every recorded line, each ending in a newline, in call order; read through RecordingEngineLog.
std::string g_log;
// The MIME type that the pin walk skips, set by RecordingEngineOmitPin.
std::string g_omitted_pin;
// The operation that answers kFail; it is compared with the operation name given to Record, not
// with the logged text.
std::string g_failing;
std::vector<std::uint8_t> g_last_video;
// The sum of all reference changes over every tallied object, read by RecordingEngineReferences.
std::atomic<int> g_references{0};

// The line is logged before the failure check, so an operation made to fail still shows in the
// log.
Result Record(const std::string& line, const char* operation) {
    g_log += line;
    g_log += '\n';
    return g_failing == operation ? kFail : kOk;
}

// Null texts are logged as "(null)" so a missing argument is visible.
std::string Text(const char* text) {
    return text ? std::string(text) : std::string("(null)");
}

class Engine;

// Every object counts its references into the global tally; objects inside
// the engine share its count.
struct GlobalTally {
    static void Change(int references) { g_references += references; }
};
template <class... I> using Tallied = TalliedObject<GlobalTally, I...>;
template <class I> using Part = PartOf<Engine, I>;

// Adds a reference for the caller before handing the pointer out, as each out-parameter here
// expects.
template <class I> Result Give(I* object, void** out) {
    object->AddRef();
    *out = object;
    return kOk;
}

// Answers the interface's own id and kIidUnknown with the object cast to that interface; any other
// id clears out and gets kNoInterface.
#define ANSWER_QUERY(Interface, iid_value)                                                         \
    Result QueryInterface(const Guid& iid, void** out) override {                                  \
        *out = nullptr;                                                                            \
        if (iid == (iid_value) || iid == kIidUnknown)                                              \
            return Give(static_cast<Interface*>(this), out);                                       \
        return kNoInterface;                                                                       \
    }

// Buffer that the plug-in fills, for instance with property text; Set copies the bytes and logs
// their size.
class BufferObject final : public Tallied<Buffer> {
public:
    ANSWER_QUERY(Buffer, kClsidBuffer)
    Result Get(std::uint8_t** data, std::uint32_t* size) override {
        *data = bytes.data();
        *size = static_cast<std::uint32_t>(bytes.size());
        return kOk;
    }
    Result Set(const std::uint8_t* data, std::uint32_t size) override {
        bytes.assign(data, data + size);
        return Record("buffer.4 Set " + std::to_string(size), "Set");
    }
    Result SetSize(std::uint32_t size) override {
        bytes.resize(size);
        return kOk;
    }
    std::uint32_t GetSize() override { return static_cast<std::uint32_t>(bytes.size()); }
    std::uint8_t* GetBuffer() override { return bytes.data(); }
    std::vector<std::uint8_t> bytes;
};

// Keeps only the pointer, size and time it is given, not a copy of the bytes, so Encode reads
// memory the caller still owns; the flags are logged but not kept.
class SampleObject final : public Tallied<MediaSample> {
public:
    ANSWER_QUERY(MediaSample, kIidMediaSample)
    Result SetBuffer(const std::uint8_t* d, std::uint32_t s, std::uint32_t t,
                     std::uint16_t f) override {
        data = d;
        size = s;
        time = t;
        return Record("sample.3 SetBuffer " + std::to_string(s) + " " + std::to_string(t) + " " +
                          std::to_string(f),
                      "SetBuffer");
    }
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t time = 0;
};

// Index order gives each pin its kind: 0 audio, 1 video, 2 event, 3 image map. The pins, the pin
// names and the walk all share it.
constexpr const char* kMimes[] = {kMimeAudio, kMimeVideo, kMimeEvent, kMimeImageMap};
constexpr const char* kPinNames[] = {"audio", "video", "event", "imagemap"};

// Setters log their value; getters answer 0 without logging.
class AudioProps final : public Part<AudioPinProperties> {
public:
    using PartOf::PartOf;
    ANSWER_QUERY(AudioPinProperties, kIidAudioPinProperties)
    std::uint32_t GetSampleRate() override { return 0; }
    Result SetSampleRate(std::uint32_t v) override {
        return Record("audioprops.4 SetSampleRate " + std::to_string(v), "SetSampleRate");
    }
    std::uint32_t GetSampleSize() override { return 0; }
    Result SetSampleSize(std::uint32_t v) override {
        return Record("audioprops.6 SetSampleSize " + std::to_string(v), "SetSampleSize");
    }
    std::uint32_t GetNumChannels() override { return 0; }
    Result SetNumChannels(std::uint32_t v) override {
        return Record("audioprops.8 SetNumChannels " + std::to_string(v), "SetNumChannels");
    }
};

class VideoProps final : public Part<VideoPinProperties> {
public:
    using PartOf::PartOf;
    ANSWER_QUERY(VideoPinProperties, kIidVideoPinProperties)
    Result GetFrameSize(std::uint32_t*, std::uint32_t*) override { return kNotImplemented; }
    Result SetFrameSize(std::uint32_t w, std::uint32_t h) override {
        return Record("videoprops.4 SetFrameSize " + std::to_string(w) + " " + std::to_string(h),
                      "SetFrameSize");
    }
    std::int32_t GetCropping() override { return 0; }
    Result SetCropping(std::int32_t v) override {
        return Record("videoprops.6 SetCropping " + std::to_string(v), "SetCropping");
    }
    std::int32_t GetPixelFormat() override { return 0; }
    Result SetPixelFormat(std::int32_t v) override {
        return Record("videoprops.8 SetPixelFormat " + std::to_string(v), "SetPixelFormat");
    }
    float GetFrameRate() override { return 0; }
    Result SetFrameRate(float v) override {
        return Record("videoprops.12 SetFrameRate " + std::to_string(v), "SetFrameRate");
    }
};

class Pin final : public Part<InputPin> {
public:
    // kind_ indexes both kMimes and kPinNames.
    Pin(Engine& engine, int kind) : PartOf(engine), kind_(kind) {}
    ANSWER_QUERY(InputPin, kIidInputPin)
    Result GetOutputMimeType(char* text, std::uint32_t capacity) override {
        // The capacity must leave room for the terminator, so a capacity equal to the text's
        // length is refused.
        if (capacity <= std::strlen(kMimes[kind_]))
            return kInvalidArgument;
        std::strcpy(text, kMimes[kind_]);
        return kOk;
    }
    Result GetPinProperties(Unknown** properties) override;
    Result Encode(MediaSample* sample) override {
        // The sample must be a SampleObject made by this engine's CreateInstance.
        auto* s = static_cast<SampleObject*>(sample);
        // Only the video pin keeps a copy, which RecordingEngineLastVideo returns.
        if (kind_ == 1)
            g_last_video.assign(s->data, s->data + s->size);
        return Record(std::string(kPinNames[kind_]) + ".6 Encode " + std::to_string(s->size) + " " +
                          std::to_string(s->time),
                      "Encode");
    }

private:
    int kind_;
};

// Every setter only logs. The macros build each line from the slot and the method name, and pass
// the method name as the operation RecordingEngineFail can match.
class Clip final : public Part<ClipProperties> {
public:
    using PartOf::PartOf;
    ANSWER_QUERY(ClipProperties, kIidUnknown)
#define CLIP_FLAG(slot, name)                                                                      \
    Result name(std::int32_t v) override {                                                         \
        return Record("clip." #slot " " #name " " + std::to_string(v), #name);                     \
    }
#define CLIP_TEXT(slot, name)                                                                      \
    Result name(const char* v) override {                                                          \
        return Record("clip." #slot " " #name " " + Text(v), #name);                               \
    }
    CLIP_FLAG(4, SetIndexed)
    CLIP_FLAG(6, SetLive)
    CLIP_TEXT(8, SetOutputFilename)
    CLIP_TEXT(12, SetTitle)
    CLIP_TEXT(14, SetAuthor)
    CLIP_TEXT(16, SetCopyright)
    CLIP_TEXT(18, SetComment)
    CLIP_FLAG(20, SetProtected)
    CLIP_FLAG(22, SetRecordable)
    CLIP_FLAG(24, SetDownloadable)
#undef CLIP_FLAG
#undef CLIP_TEXT
};

class Targets final : public Part<TargetSettings> {
public:
    using PartOf::PartOf;
    ANSWER_QUERY(TargetSettings, kIidTargetSettings)
    Result AddTargetAudience(std::int32_t v) override {
        return Record("targets.3 AddTargetAudience " + std::to_string(v), "AddTargetAudience");
    }
    Result RemoveAllTargetAudiences() override {
        return Record("targets.5 RemoveAllTargetAudiences", "RemoveAllTargetAudiences");
    }
    Result SetAudioContent(std::int32_t v) override {
        return Record("targets.9 SetAudioContent " + std::to_string(v), "SetAudioContent");
    }
    Result SetVideoQuality(std::int32_t v) override {
        return Record("targets.11 SetVideoQuality " + std::to_string(v), "SetVideoQuality");
    }
};

class Properties final : public Part<PropertySet> {
public:
    using PartOf::PartOf;
    ANSWER_QUERY(PropertySet, kIidUnknown)
    Result SetPropertyText(const char* name, Buffer* value) override {
        // The buffer's bytes may lack a terminator, so strnlen stops at its size.
        const auto* bytes = reinterpret_cast<const char*>(value->GetBuffer());
        return Record("properties.11 SetPropertyText " + Text(name) + "=" +
                          std::string(bytes, strnlen(bytes, value->GetSize())),
                      "SetPropertyText");
    }
};

class PinWalk;

// One object answers the build engine, class factory and meta-info interfaces. Its pins and
// property objects are members that share its reference count, so they live exactly as long as it
// does.
class Engine final : public Tallied<BuildEngine, ClassFactory, MetaInfo> {
public:
    Engine()
        : pins_{Pin(*this, 0), Pin(*this, 1), Pin(*this, 2), Pin(*this, 3)}, audio_(*this),
          video_(*this), clip_(*this), targets_(*this), properties_(*this) {}

    // Unknown gets the BuildEngine view. The class factory and meta-info queries are logged and
    // can be made to fail as QueryClassFactory or QueryMetaInfo.
    Result QueryInterface(const Guid& iid, void** out) override {
        *out = nullptr;
        if (iid == kIidUnknown)
            return Give(static_cast<BuildEngine*>(this), out);
        if (iid == kIidClassFactory)
            return Record("engine.0 QueryInterface classfactory", "QueryClassFactory") == kOk
                       ? Give(static_cast<ClassFactory*>(this), out)
                       : kNoInterface;
        if (iid == kIidMetaInfo)
            return Record("engine.0 QueryInterface metainfo", "QueryMetaInfo") == kOk
                       ? Give(static_cast<MetaInfo*>(this), out)
                       : kNoInterface;
        return kNoInterface;
    }
    Result GetPinEnumerator(PinEnumerator** pins) override;
    Result GetClipProperties(ClipProperties** properties) override {
        if (Record("engine.4 GetClipProperties", "GetClipProperties") != kOk)
            return kFail;
        // Hands out a member object; the reference it takes counts on the engine.
        return Give(static_cast<ClipProperties*>(&clip_), reinterpret_cast<void**>(properties));
    }
    Result GetTargetSettings(Unknown** settings) override {
        if (Record("engine.6 GetTargetSettings", "GetTargetSettings") != kOk)
            return kFail;
        return Give(static_cast<TargetSettings*>(&targets_), reinterpret_cast<void**>(settings));
    }
    Result SetRealTime(std::int32_t v) override {
        return Record("engine.9 SetRealTime " + std::to_string(v), "SetRealTime");
    }
    Result SetMultiRate(std::int32_t v) override {
        return Record("engine.11 SetMultiRate " + std::to_string(v), "SetMultiRate");
    }
    Result SetPinEnabled(const char* mime, std::int32_t v) override {
        return Record("engine.13 SetPinEnabled " + Text(mime) + " " + std::to_string(v),
                      "SetPinEnabled");
    }
    Result PrepareToEncode() override {
        return Record("engine.17 PrepareToEncode", "PrepareToEncode");
    }
    Result DoneEncoding() override { return Record("engine.18 DoneEncoding", "DoneEncoding"); }

    Result CreateInstance(const Guid& clsid, const Guid& iid, void** out) override {
        *out = nullptr;
        Unknown* object = nullptr;
        // Creating a buffer is logged but cannot be made to fail, unlike creating a sample.
        if (clsid == kClsidBuffer) {
            Record("factory.3 CreateInstance buffer", "CreateBuffer");
            object = new BufferObject;
        } else if (clsid == kClsidMediaSample) {
            if (Record("factory.3 CreateInstance sample", "CreateSample") != kOk)
                return kFail;
            object = new SampleObject;
        } else {
            return kNoInterface;
        }
        // QueryInterface adds the caller's reference and Release gives up the one the object began
        // with, so an unanswered iid leaves nothing held.
        const Result r = object->QueryInterface(iid, out);
        object->Release();
        return r;
    }

    Result GetPropertySet(PropertySet** set) override {
        // Logged, but it never fails.
        Record("meta.3 GetPropertySet", "GetPropertySet");
        return Give(static_cast<PropertySet*>(&properties_), reinterpret_cast<void**>(set));
    }

    // An index out of range gives nullptr, which ends the pin walk.
    Pin* PinAt(int i) { return i >= 0 && i < 4 ? &pins_[i] : nullptr; }
    // Only the audio and video pins have properties; the event and image-map pins get
    // kNotImplemented from GetPinProperties.
    Unknown* PropertiesOf(int kind) {
        return kind == 0   ? static_cast<Unknown*>(&audio_)
               : kind == 1 ? static_cast<Unknown*>(&video_)
                           : nullptr;
    }

private:
    // The destructor is private, so the engine can only end through Release.
    ~Engine() override = default;
    Pin pins_[4];
    AudioProps audio_;
    VideoProps video_;
    Clip clip_;
    Targets targets_;
    Properties properties_;
};

class PinWalk final : public Tallied<PinEnumerator> {
public:
    // Holds a reference on the engine for as long as the walk lives, so the pins it hands out stay
    // valid even after the caller releases the engine.
    explicit PinWalk(Engine& engine) : engine_(engine) { engine_.AddRef(); }
    ~PinWalk() override { engine_.Release(); }
    ANSWER_QUERY(PinEnumerator, kIidUnknown)
    Result First(Unknown** pin) override {
        Record("pins.3 First", "First");
        next_ = 0;
        return Step(pin);
    }
    Result Next(Unknown** pin) override {
        Record("pins.4 Next", "Next");
        return Step(pin);
    }

private:
    // Skips the omitted MIME type: with video omitted, First gives audio, then Next gives event,
    // then image map, then kNoMoreItems.
    Result Step(Unknown** pin) {
        *pin = nullptr;
        for (;;) {
            Pin* p = engine_.PinAt(next_);
            if (!p)
                return kNoMoreItems;
            const char* mime = kMimes[next_++];
            if (g_omitted_pin != mime)
                return Give(static_cast<InputPin*>(p), reinterpret_cast<void**>(pin));
        }
    }
    Engine& engine_;
    int next_ = 0;
};

// The walk is returned as created, without a further AddRef.
Result Engine::GetPinEnumerator(PinEnumerator** pins) {
    if (Record("engine.3 GetPinEnumerator", "GetPinEnumerator") != kOk)
        return kFail;
    *pins = new PinWalk(*this);
    return kOk;
}

Result Pin::GetPinProperties(Unknown** properties) {
    Record(std::string(kPinNames[kind_]) + ".4 GetPinProperties", "GetPinProperties");
    Unknown* mine = owner().PropertiesOf(kind_);
    return mine ? Give(mine, reinterpret_cast<void**>(properties)) : kNotImplemented;
}

} // namespace

// block is a run of null-terminated texts ended by an empty one; they are logged joined by
// semicolons, so "a\0b\0\0" logs "SetDLLAccessPath a;b".
VELLUM_PLUGIN_EXPORT Result SetDLLAccessPath(const char* block) {
    std::string texts;
    for (const char* p = block; *p; p += std::strlen(p) + 1)
        texts.append(texts.empty() ? "" : ";").append(p);
    return Record("SetDLLAccessPath " + texts, "SetDLLAccessPath");
}

// Entry point that makes a new engine for the caller; it can be made to fail by its own name.
VELLUM_PLUGIN_EXPORT Result RMACreateRMBuildEngine(BuildEngine** engine) {
    if (Record("RMACreateRMBuildEngine", "RMACreateRMBuildEngine") != kOk)
        return kFail;
    *engine = new Engine;
    return kOk;
}

VELLUM_PLUGIN_EXPORT const char* RecordingEngineLog() {
    return g_log.c_str();
}
// Clears the log and the last picture but keeps the omitted pin, the failing operation and the
// reference tally.
VELLUM_PLUGIN_EXPORT void RecordingEngineClear() {
    g_log.clear();
    g_last_video.clear();
}
VELLUM_PLUGIN_EXPORT int RecordingEngineReferences() {
    return g_references;
}
VELLUM_PLUGIN_EXPORT void RecordingEngineOmitPin(const char* mime) {
    g_omitted_pin = mime ? mime : "";
}
VELLUM_PLUGIN_EXPORT void RecordingEngineFail(const char* operation) {
    g_failing = operation ? operation : "";
}
// The pointer stays valid until the next video Encode or RecordingEngineClear.
VELLUM_PLUGIN_EXPORT std::uint32_t RecordingEngineLastVideo(const std::uint8_t** data) {
    *data = g_last_video.data();
    return static_cast<std::uint32_t>(g_last_video.size());
}
