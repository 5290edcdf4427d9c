// Our build engine: the interfaces of build_engine.h over libavformat. It
// writes RealMedia files: RealVideo 2.0 pictures and AC-3 sound, or sound
// only. The target audiences choose the bit rates (a file holds one rate, so
// with several audiences the fastest one is used), the audio content the
// sound's channels and band, the video quality how the encoder spends its
// bits.
//
// Objects: the engine itself answers for the build engine, the class factory
// and the meta information; its pins, their properties, the clip properties,
// the target settings and the property set live inside it and share its
// reference count. Buffers, media samples and pin walks are objects of their
// own.

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "../build_engine.h"
#include "counted_objects.h"
#include "plugin/plugin_interface.h"
#include "media_writer.h"

namespace vellum::buildengine {

namespace {

using mediaout::AudioSettings;
using mediaout::ContainerSettings;
using mediaout::MediaWriter;
using mediaout::PixelLayout;
using mediaout::VideoSettings;

// Upper bound on each side that SetFrameSize accepts; each side must be between 1 and 16384.
constexpr int kMaxSide = 16384;
// Samples are 16 bits. The audio properties must report 8 * 2 = 16 bits, and an audio frame is 2
// bytes per input channel.
constexpr std::uint32_t kBytesPerSample = 2;

// --- Rates -------------------------------------------------------------------

struct AudienceRate {
    // Audience code as given to AddTargetAudience; only codes in this table are accepted.
    std::int32_t code;
    // Video gets this total minus the audio rate, but never less than kMinVideoKbps.
    int total_kbps;      // what the audience's connection carries
    // Only kAudioMusicStereo uses the stereo column; every other content is encoded as one channel
    // at the mono rate.
    int mono_audio_kbps; // AC-3 rates
    int stereo_audio_kbps;
};

// Rows run from slowest to fastest. Targets::Rate takes the last matching row, so this order is
// what makes it pick the fastest audience.
constexpr AudienceRate kAudienceRates[] = {
    {kAudience28K, 20, 32, 32},      {kAudience56K, 34, 32, 48},
    {kAudienceDualIsdn, 80, 48, 64}, {kAudienceCorporateLan, 150, 64, 96},
    {kAudience256K, 225, 80, 128},   {kAudience384K, 350, 96, 160},
    {kAudience512K, 450, 96, 192},
};
// Used when no audience is chosen: 20 kbps for mono sound at 32, and video then gets the minimum.
constexpr int kDefaultAudienceIndex = 1; // 56K
// Floor for the video rate. With 56K and stereo music the sum is 34 - 48 = -14, so video is
// written at 16 kbps.
constexpr int kMinVideoKbps = 16;
// The file format's packets hold at most 64 KB; a picture must fit in one
// with room for the packet's own header.
constexpr int kMaxPictureBytes = 60000;

// Sound band per audio content: speech needs less of it than music.
constexpr int kVoiceCutoffHz = 7000;
// Passed to the AC-3 encoder as its cutoff option; music content passes no cutoff and keeps the
// encoder's own band.
constexpr int kVoiceBackgroundCutoffHz = 11000;

// The key frame interval in seconds is multiplied by the frame rate; qmin and qmax bound the
// encoder's quantiser, and a lower qmax keeps detail.
struct QualitySettings {
    int gop_seconds;
    int qmin;
    int qmax;
};

// PrepareToEncode indexes this table with the stored quality code itself, so the rows must stay in
// the order of those codes.
constexpr QualitySettings kQualities[] = {
    {5, 2, 31},  // Normal
    {10, 4, 31}, // Smooth Motion: keeps the frame rate, lets detail go
    {5, 2, 12},  // Sharp Image: keeps detail, lets the rate go
    {20, 2, 6},  // Slideshow: few key frames, sharp stills
};

// --- Reference counting --------------------------------------------------------

class Engine;

// A part living inside the engine: its references are the engine's.
template <class Interface> using Part = PartOf<Engine, Interface>;

// Adds one reference for the caller and stores the pointer. Callers cast to the interface first,
// because once the pointer is void* the receiver cannot adjust it to another base.
template <class I> Result Answer(I* object, void** out) {
    object->AddRef();
    *out = object;
    return kOk;
}

// QueryInterface of an object with one interface of its own: that interface
// (by `own`, when it has an id of its own) or Unknown.
template <class I> Result AnswerOwn(I* object, const Guid& iid, const Guid* own, void** out) {
    // The out pointer is cleared before anything else, so a failed query always leaves null
    // behind.
    if (!out)
        return kInvalidArgument;
    *out = nullptr;
    // With no own id (pin walks, clip, property set) only Unknown is answered.
    if (iid == kIidUnknown || (own && iid == *own))
        return Answer(object, out);
    return kNoInterface;
}

// --- Objects of their own ------------------------------------------------------

class BufferObject final : public Counted<Buffer> {
public:
    // Buffers answer to their class id as their interface id.
    Result QueryInterface(const Guid& iid, void** out) override {
        return AnswerOwn<Buffer>(this, iid, &kClsidBuffer, out);
    }
    // The pointer points into the vector and goes stale after Set or SetSize reallocates. An empty
    // buffer reports size 0.
    Result Get(std::uint8_t** data, std::uint32_t* size) override {
        if (!data || !size)
            return kInvalidArgument;
        *data = bytes_.data();
        *size = static_cast<std::uint32_t>(bytes_.size());
        return kOk;
    }
    // Null data is accepted only with size 0, which empties the buffer; an allocation failure is
    // reported as kFail instead of throwing across the plug-in boundary.
    Result Set(const std::uint8_t* data, std::uint32_t size) override {
        if (!data && size)
            return kInvalidArgument;
        try {
            bytes_.assign(data, data + size);
        } catch (const std::bad_alloc&) {
            return kFail;
        }
        return kOk;
    }
    // Growing fills the new bytes with zeros, and shrinking keeps the leading bytes.
    Result SetSize(std::uint32_t size) override {
        try {
            bytes_.resize(size);
        } catch (const std::bad_alloc&) {
            return kFail;
        }
        return kOk;
    }
    std::uint32_t GetSize() override { return static_cast<std::uint32_t>(bytes_.size()); }
    std::uint8_t* GetBuffer() override { return bytes_.data(); }

    // Reads up to the first NUL or the end of the buffer, so text stored without a terminator is
    // still read whole.
    std::string text() const {
        return std::string(reinterpret_cast<const char*>(bytes_.data()),
                           strnlen(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()));
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// The data stays the caller's; it must be valid until the sample is encoded.
class SampleObject final : public Counted<MediaSample> {
public:
    // Samples answer to kIidMediaSample as well as Unknown.
    Result QueryInterface(const Guid& iid, void** out) override {
        return AnswerOwn<MediaSample>(this, iid, &kIidMediaSample, out);
    }
    // Only the pointer is kept. A later call replaces all four fields, and null data with size 0
    // is accepted.
    Result SetBuffer(const std::uint8_t* data, std::uint32_t size, std::uint32_t time_ms,
                     std::uint16_t flags) override {
        if (!data && size)
            return kInvalidArgument;
        data_ = data;
        size_ = size;
        time_ms_ = time_ms;
        flags_ = flags;
        return kOk;
    }

    // Public, so Engine::Encode reads them directly after Pin::Encode casts the sample.
    const std::uint8_t* data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t time_ms_ = 0;
    std::uint16_t flags_ = 0;
};

// A walk over the engine's pins. It holds a reference on the engine from construction to
// destruction, so the pins it hands out cannot outlive their owner.
class PinWalk final : public Counted<PinEnumerator> {
public:
    PinWalk(Engine& engine);
    ~PinWalk() override;
    Result QueryInterface(const Guid& iid, void** out) override {
        return AnswerOwn<PinEnumerator>(this, iid, nullptr, out);
    }
    // First starts again at pin 0, so a walk can be repeated.
    Result First(Unknown** pin) override {
        next_ = 0;
        return Next(pin);
    }
    Result Next(Unknown** pin) override;

private:
    Engine& engine_;
    // Index of the next pin Next will hand out, from 0 to kPinCount.
    int next_ = 0;
};

// --- Parts ---------------------------------------------------------------------

enum PinKind { kAudioPin, kVideoPin, kEventPin, kImageMapPin, kPinCount };
// Indexed by PinKind; GetOutputMimeType reports these strings and SetPinEnabled matches them.
constexpr const char* kPinMime[kPinCount] = {kMimeAudio, kMimeVideo, kMimeEvent, kMimeImageMap};

// Any value is stored here. PrepareToEncode refuses audio whose rate, size or channel count
// differs from the input's.
class AudioProperties final : public Part<AudioPinProperties> {
public:
    using PartOf::PartOf;
    Result QueryInterface(const Guid& iid, void** out) override {
        return AnswerOwn<AudioPinProperties>(this, iid, &kIidAudioPinProperties, out);
    }
    std::uint32_t GetSampleRate() override { return rate; }
    // The comma expression stores the value and returns kOk.
    Result SetSampleRate(std::uint32_t r) override { return rate = r, kOk; }
    std::uint32_t GetSampleSize() override { return bits; }
    Result SetSampleSize(std::uint32_t b) override { return bits = b, kOk; }
    std::uint32_t GetNumChannels() override { return channels; }
    Result SetNumChannels(std::uint32_t c) override { return channels = c, kOk; }

    // Until the plug-in says otherwise: the make's own sound.
    std::uint32_t rate = static_cast<std::uint32_t>(mediaout::kInputSampleRate);
    std::uint32_t bits = 8 * kBytesPerSample;
    std::uint32_t channels = static_cast<std::uint32_t>(mediaout::kInputChannels);
};

// Frame size and rate for the video pin. Cropping and pixel format are fixed and only their fixed
// values are accepted.
class VideoProperties final : public Part<VideoPinProperties> {
public:
    using PartOf::PartOf;
    Result QueryInterface(const Guid& iid, void** out) override {
        return AnswerOwn<VideoPinProperties>(this, iid, &kIidVideoPinProperties, out);
    }
    Result GetFrameSize(std::uint32_t* w, std::uint32_t* h) override {
        if (!w || !h)
            return kInvalidArgument;
        *w = width;
        *h = height;
        return kOk;
    }
    Result SetFrameSize(std::uint32_t w, std::uint32_t h) override {
        // Zero or oversize sides are refused, and the stored size is then left as it was.
        if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
            return kInvalidArgument;
        width = w;
        height = h;
        return kOk;
    }
    std::int32_t GetCropping() override { return 0; }
    // Pictures are encoded whole.
    Result SetCropping(std::int32_t on) override { return on ? kNotImplemented : kOk; }
    // Only bottom-up BGR24 is reported and accepted; Engine::Encode reads rows bottom first on
    // that basis.
    std::int32_t GetPixelFormat() override { return kPixelFormatBgr24BottomUp; }
    Result SetPixelFormat(std::int32_t format) override {
        return format == kPixelFormatBgr24BottomUp ? kOk : kNotImplemented;
    }
    float GetFrameRate() override { return rate; }
    Result SetFrameRate(float r) override {
        // The negated test also refuses NaN, which fails every comparison.
        if (!(r > 0.0f) || r > 1000.0f)
            return kInvalidArgument;
        rate = r;
        return kOk;
    }

    // Zero until SetFrameSize is called, and PrepareToEncode refuses video while either side is
    // still zero.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float rate = 15.0f;
};

class Pin final : public Part<InputPin> {
public:
    // The kind decides the MIME text the pin reports, its properties and where its samples are
    // encoded.
    Pin(Engine& engine, PinKind kind) : PartOf(engine), kind_(kind) {}
    Result QueryInterface(const Guid& iid, void** out) override {
        return AnswerOwn<InputPin>(this, iid, &kIidInputPin, out);
    }
    // The capacity must include the terminator: a 5-character type needs a capacity of at least 6,
    // and a smaller one is refused without writing.
    Result GetOutputMimeType(char* text, std::uint32_t capacity) override {
        const std::size_t length = std::strlen(kPinMime[kind_]);
        if (!text || capacity <= length)
            return kInvalidArgument;
        std::memcpy(text, kPinMime[kind_], length + 1);
        return kOk;
    }
    Result GetPinProperties(Unknown** properties) override;
    Result Encode(MediaSample* sample) override;

private:
    // Fixed for the pin's life; it indexes kPinMime and enabled_.
    PinKind kind_;
};

// Clip file name and text fields, read by PrepareToEncode. Clear empties them after each finished
// or failed file.
class Clip final : public Part<ClipProperties> {
public:
    using PartOf::PartOf;
    Result QueryInterface(const Guid& iid, void** out) override {
        return AnswerOwn<ClipProperties>(this, iid, nullptr, out);
    }
    // Accepted and ignored; the writer is given no indexing choice.
    Result SetIndexed(std::int32_t) override { return kOk; }
    // Files only: a live stream has nowhere to go.
    Result SetLive(std::int32_t on) override { return on ? kNotImplemented : kOk; }
    Result SetOutputFilename(const char* name) override { return Store(output_file, name); }
    Result SetTitle(const char* text) override { return Store(title, text); }
    Result SetAuthor(const char* text) override { return Store(author, text); }
    Result SetCopyright(const char* text) override { return Store(copyright, text); }
    Result SetComment(const char* text) override { return Store(comment, text); }
    // The file format keeps no such flags; taken and ignored.
    Result SetProtected(std::int32_t) override { return kOk; }
    Result SetRecordable(std::int32_t) override { return kOk; }
    Result SetDownloadable(std::int32_t) override { return kOk; }

    // Called after DoneEncoding and after a failed Open, so the next file needs a new
    // SetOutputFilename or PrepareToEncode refuses it.
    void Clear() { output_file = title = author = copyright = comment = {}; }

    std::string output_file, title, author, copyright, comment;

private:
    // Null is refused; otherwise at most kExportTextSize characters are read, so text without a
    // terminator is cut there.
    static Result Store(std::string& field, const char* text) {
        if (!text)
            return kInvalidArgument;
        field = std::string(text, strnlen(text, kExportTextSize));
        return kOk;
    }
};

// The chosen audiences, audio content and video quality. PrepareToEncode turns them into bit
// rates, channels and quantiser bounds.
class Targets final : public Part<TargetSettings> {
public:
    using PartOf::PartOf;
    Result QueryInterface(const Guid& iid, void** out) override {
        return AnswerOwn<TargetSettings>(this, iid, &kIidTargetSettings, out);
    }
    // A code missing from the table is refused, and a code added twice is kept once.
    Result AddTargetAudience(std::int32_t code) override {
        for (const AudienceRate& rate : kAudienceRates)
            if (rate.code == code) {
                if (std::find(audiences.begin(), audiences.end(), code) == audiences.end())
                    audiences.push_back(code);
                return kOk;
            }
        return kInvalidArgument;
    }
    Result RemoveAllTargetAudiences() override {
        audiences.clear();
        return kOk;
    }
    Result SetAudioContent(std::int32_t content) override {
        // Contents outside kAudioVoice to kAudioMusicStereo are refused, and the previous content
        // stays.
        if (content < kAudioVoice || content > kAudioMusicStereo)
            return kInvalidArgument;
        audio_content = content;
        return kOk;
    }
    Result SetVideoQuality(std::int32_t quality) override {
        if (quality < kVideoNormal || quality > kVideoSlideshow)
            return kInvalidArgument;
        video_quality = quality;
        return kOk;
    }

    // The fastest audience chosen.
    const AudienceRate& Rate() const {
        // Keeps the last matching row. With 28K and 384K chosen, best ends at 5 and gives 350
        // kbps; with none chosen, row 1 gives 56K.
        int best = -1;
        for (int i = 0; i < static_cast<int>(std::size(kAudienceRates)); ++i)
            if (std::find(audiences.begin(), audiences.end(), kAudienceRates[i].code) !=
                audiences.end())
                best = i;
        return kAudienceRates[best < 0 ? kDefaultAudienceIndex : best];
    }

    // Codes in the order they were added; only their presence counts.
    std::vector<std::int32_t> audiences;
    std::int32_t audio_content = kAudioMusic;
    std::int32_t video_quality = kVideoNormal;
};

// Named texts given by the plug-in, each name holding the last value set for it.
class Properties final : public Part<PropertySet> {
public:
    using PartOf::PartOf;
    Result QueryInterface(const Guid& iid, void** out) override {
        return AnswerOwn<PropertySet>(this, iid, nullptr, out);
    }
    // Name and value are both cut at their first NUL. The value is read no further than the
    // buffer's size, and a buffer with no data stores an empty text.
    Result SetPropertyText(const char* name, Buffer* value) override {
        if (!name || !value)
            return kInvalidArgument;
        std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        if (Failed(value->Get(&data, &size)))
            return kFail;
        texts[std::string(name, strnlen(name, kExportTextSize))] =
            std::string(reinterpret_cast<const char*>(data),
                        data ? strnlen(reinterpret_cast<const char*>(data), size) : 0);
        return kOk;
    }

    std::map<std::string, std::string> texts;
};

// --- The engine ----------------------------------------------------------------

class Engine final : public Counted<BuildEngine, ClassFactory, MetaInfo> {
public:
    // Each part stores only the engine reference here. The engine starts with one reference,
    // shared by every part.
    Engine()
        : pins_{Pin(*this, kAudioPin), Pin(*this, kVideoPin), Pin(*this, kEventPin),
                Pin(*this, kImageMapPin)},
          audio_properties_(*this), video_properties_(*this), clip_(*this), targets_(*this),
          properties_(*this) {}

    // --- Unknown (all three faces) ---
    Result QueryInterface(const Guid& iid, void** out) override {
        // Engine has three interface bases, each with its own Unknown; the casts choose the base
        // that matches the requested id, and Unknown is answered with the BuildEngine base.
        if (!out)
            return kInvalidArgument;
        *out = nullptr;
        if (iid == kIidUnknown)
            return Answer(static_cast<BuildEngine*>(this), out);
        if (iid == kIidClassFactory)
            return Answer(static_cast<ClassFactory*>(this), out);
        if (iid == kIidMetaInfo)
            return Answer(static_cast<MetaInfo*>(this), out);
        return kNoInterface;
    }
    // --- BuildEngine ---
    Result GetPinEnumerator(PinEnumerator** pins) override {
        // The new walk's birth reference goes to the caller, and null means allocation failed.
        if (!pins)
            return kInvalidArgument;
        *pins = new (std::nothrow) PinWalk(*this);
        return *pins ? kOk : kFail;
    }
    Result GetClipProperties(ClipProperties** properties) override {
        if (!properties)
            return kInvalidArgument;
        // The reference added here lands on the engine, since the clip's counting is the engine's.
        return Answer(static_cast<ClipProperties*>(&clip_), reinterpret_cast<void**>(properties));
    }
    Result GetTargetSettings(Unknown** settings) override {
        if (!settings)
            return kInvalidArgument;
        return Answer(static_cast<TargetSettings*>(&targets_), reinterpret_cast<void**>(settings));
    }
    // Files are written as fast as the make goes; there is no real time to keep.
    Result SetRealTime(std::int32_t on) override { return on ? kNotImplemented : kOk; }
    // One stream per medium: several rates in one file are not written.
    Result SetMultiRate(std::int32_t on) override { return on ? kNotImplemented : kOk; }
    // Every known kind can be switched, but PrepareToEncode refuses event and image map pins; an
    // unknown MIME type is refused.
    Result SetPinEnabled(const char* mime, std::int32_t enabled) override {
        if (!mime)
            return kInvalidArgument;
        for (int kind = 0; kind < kPinCount; ++kind)
            if (std::strcmp(mime, kPinMime[kind]) == 0) {
                enabled_[kind] = enabled != 0;
                return kOk;
            }
        return kInvalidArgument;
    }
    Result PrepareToEncode() override;
    // Only valid after a successful PrepareToEncode. The writer is dropped and the clip cleared
    // even when Finish fails, so the engine is ready for a new PrepareToEncode either way.
    Result DoneEncoding() override {
        if (!writer_)
            return kUnexpected;
        const bool ok = writer_->Finish();
        writer_.reset();
        clip_.Clear();
        return ok ? kOk : kFail;
    }

    // --- ClassFactory ---
    Result CreateInstance(const Guid& clsid, const Guid& iid, void** out) override {
        // The new object starts with one reference and a successful QueryInterface adds one.
        // Releasing the first leaves the caller exactly one, and a failed query deletes the
        // object.
        if (!out)
            return kInvalidArgument;
        *out = nullptr;
        Unknown* object = nullptr;
        if (clsid == kClsidBuffer)
            object = new (std::nothrow) BufferObject;
        else if (clsid == kClsidMediaSample)
            object = new (std::nothrow) SampleObject;
        else
            return kNoInterface;
        if (!object)
            return kFail;
        const Result r = object->QueryInterface(iid, out);
        object->Release();
        return r;
    }

    // --- MetaInfo ---
    Result GetPropertySet(PropertySet** set) override {
        if (!set)
            return kInvalidArgument;
        return Answer(static_cast<PropertySet*>(&properties_), reinterpret_cast<void**>(set));
    }

    // --- For the parts ---
    Pin* PinAt(int index) { return index >= 0 && index < kPinCount ? &pins_[index] : nullptr; }
    // Only audio and video pins have properties; for the others GetPinProperties returns
    // kNotImplemented.
    Unknown* PropertiesOf(PinKind kind) {
        if (kind == kAudioPin)
            return &audio_properties_;
        if (kind == kVideoPin)
            return &video_properties_;
        return nullptr;
    }
    Result Encode(PinKind kind, const SampleObject& sample);

private:
    // Private, so the engine is deleted only by its last Release.
    ~Engine() override = default;

    // Four pins in PinKind order; PinAt and the walk index them by that kind.
    Pin pins_[kPinCount];
    AudioProperties audio_properties_;
    VideoProperties video_properties_;
    Clip clip_;
    Targets targets_;
    Properties properties_;
    // All pins start disabled, so PrepareToEncode refuses until at least one medium is enabled.
    bool enabled_[kPinCount] = {};
    // Non-null only between a successful PrepareToEncode and DoneEncoding; Encode and
    // PrepareToEncode test it to know the state.
    std::unique_ptr<MediaWriter> writer_;
};

// The walk's own reference keeps the engine alive until the walk is destroyed.
PinWalk::PinWalk(Engine& engine) : engine_(engine) {
    engine_.AddRef();
}
PinWalk::~PinWalk() {
    engine_.Release();
}

// Past the last pin PinAt returns null and the index stays put, so each further call also returns
// kNoMoreItems.
Result PinWalk::Next(Unknown** pin) {
    if (!pin)
        return kInvalidArgument;
    *pin = nullptr;
    Pin* next = engine_.PinAt(next_);
    if (!next)
        return kNoMoreItems;
    ++next_;
    // The pin's reference is counted on the engine, so a pin kept by the caller keeps the whole
    // engine alive.
    return Answer(static_cast<InputPin*>(next), reinterpret_cast<void**>(pin));
}

// The properties are parts of the engine too, so this reference also lands on the engine.
Result Pin::GetPinProperties(Unknown** properties) {
    if (!properties)
        return kInvalidArgument;
    *properties = nullptr;
    Unknown* mine = owner().PropertiesOf(kind_);
    return mine ? Answer(mine, reinterpret_cast<void**>(properties)) : kNotImplemented;
}

Result Pin::Encode(MediaSample* sample) {
    if (!sample)
        return kInvalidArgument;
    // Samples come only from our own class factory.
    return owner().Encode(kind_, static_cast<const SampleObject&>(*sample));
}

// Checks run in this order: already open, unsupported pins, no medium or no file, audio not in the
// input format, video without a size. No writer is created until all of them pass.
Result Engine::PrepareToEncode() {
    if (writer_)
        return kUnexpected;
    if (enabled_[kEventPin] || enabled_[kImageMapPin])
        return kNotImplemented;
    const bool video = enabled_[kVideoPin];
    const bool audio = enabled_[kAudioPin];
    if ((!video && !audio) || clip_.output_file.empty())
        return kInvalidArgument;
    if (audio &&
        (audio_properties_.rate != static_cast<std::uint32_t>(mediaout::kInputSampleRate) ||
         audio_properties_.bits != 8 * kBytesPerSample ||
         audio_properties_.channels != static_cast<std::uint32_t>(mediaout::kInputChannels)))
        return kNotImplemented;
    if (video && (video_properties_.width == 0 || video_properties_.height == 0))
        return kInvalidArgument;

    // For 256K with mono music, sound gets 80 kbps and video 225 - 80 = 145 kbps.
    const AudienceRate& rate = targets_.Rate();
    const std::int32_t content = targets_.audio_content;
    // Voice, voice with background and mono music are all encoded with one channel.
    const bool stereo = content == kAudioMusicStereo;
    const int audio_kbps = stereo ? rate.stereo_audio_kbps : rate.mono_audio_kbps;

    AudioSettings sound;
    sound.encoder = "ac3";
    sound.channels = stereo ? 2 : 1;
    sound.bit_rate = static_cast<std::int64_t>(audio_kbps) * 1000;
    if (content == kAudioVoice)
        sound.options = {{"cutoff", std::to_string(kVoiceCutoffHz)}};
    else if (content == kAudioVoiceBackground)
        sound.options = {{"cutoff", std::to_string(kVoiceBackgroundCutoffHz)}};

    VideoSettings picture;
    picture.encoder = "rv20";
    picture.pixel_format = "yuv420p";
    // Picture sides must be multiples of 4, and each picture is limited to kMaxPictureBytes.
    picture.size_multiple = 4; // the codec's blocks
    picture.max_frame_bytes = kMaxPictureBytes;
    picture.width = static_cast<int>(video_properties_.width);
    picture.height = static_cast<int>(video_properties_.height);
    picture.frames_per_second = video_properties_.rate;
    // Audio is subtracted only when the audio pin is enabled, so a video-only file gets the
    // audience's whole rate.
    const int video_kbps = std::max(kMinVideoKbps, rate.total_kbps - (audio ? audio_kbps : 0));
    picture.bit_rate = static_cast<std::int64_t>(video_kbps) * 1000;
    const QualitySettings& quality = kQualities[targets_.video_quality];
    // The interval is seconds times frames per second: Normal at 15 fps gives 75 frames, and
    // Slideshow at 0.02 fps gives 0.4, truncated to 0 and raised to 1.
    picture.gop = std::max(1, static_cast<int>(quality.gop_seconds * video_properties_.rate));
    picture.qmin = quality.qmin;
    picture.qmax = quality.qmax;

    ContainerSettings container;
    container.format = "rm";
    // Only non-empty fields become container metadata, in this order.
    const std::pair<const char*, const std::string*> meta[] = {{"title", &clip_.title},
                                                               {"author", &clip_.author},
                                                               {"copyright", &clip_.copyright},
                                                               {"comment", &clip_.comment}};
    for (const auto& [key, value] : meta)
        if (!value->empty())
            container.metadata.emplace_back(key, *value);

    // The writer is kept only after Open succeeds. A failed open leaves writer_ empty, so
    // PrepareToEncode can be called again once a file name is set.
    auto writer = std::make_unique<MediaWriter>();
    if (!writer->Open(clip_.output_file, container, video ? &picture : nullptr,
                      audio ? &sound : nullptr)) {
        clip_.Clear();
        return kFail;
    }
    writer_ = std::move(writer);
    return kOk;
}

// Refused before PrepareToEncode, after DoneEncoding, and on a pin that was not enabled.
Result Engine::Encode(PinKind kind, const SampleObject& sample) {
    if (!writer_ || !enabled_[kind])
        return kUnexpected;
    if (kind == kAudioPin) {
        // A frame is one sample for each input channel: with two channels a 4096-byte sample holds
        // 1024 frames.
        const std::uint32_t frame = kBytesPerSample * mediaout::kInputChannels;
        // A partial frame is refused; an empty sample passes and is written as zero frames.
        if (sample.size_ % frame != 0)
            return kInvalidArgument;
        return writer_->WriteAudio(reinterpret_cast<const std::int16_t*>(sample.data_),
                                   static_cast<int>(sample.size_ / frame), sample.time_ms_)
                   ? kOk
                   : kFail;
    }
    if (kind == kVideoPin) {
        // Rows are packed without padding: 320 by 240 gives rows of 960 bytes and a required size
        // of 230400.
        const std::uint64_t row = static_cast<std::uint64_t>(video_properties_.width) * 3;
        if (!sample.data_ || sample.size_ != row * video_properties_.height)
            return kInvalidArgument;
        // Rows come bottom first: start at the top row, step backwards.
        const std::uint8_t* top = sample.data_ + row * (video_properties_.height - 1);
        return writer_->WriteVideo(top, -static_cast<std::ptrdiff_t>(row), PixelLayout::kBgr24,
                                   sample.time_ms_)
                   ? kOk
                   : kFail;
    }
    // Event and image map pins end here.
    return kNotImplemented;
}

// Holds the folders from SetDLLAccessPath, one per line.
std::string g_access_path;

} // namespace

} // namespace vellum::buildengine

using namespace vellum::buildengine;

// The engine needs no parts beyond libav; the folders are kept for asking.
VELLUM_PLUGIN_EXPORT Result SetDLLAccessPath(const char* block) {
    // The block is a run of NUL-terminated strings ended by an empty one: a, b, then empty gives
    // "a\nb\n".
    if (!block)
        return kInvalidArgument;
    std::string texts;
    for (const char* p = block; *p; p += std::strlen(p) + 1)
        texts.append(p).push_back('\n');
    g_access_path = texts;
    return kOk;
}

// The engine's birth reference is handed to the caller; a failed allocation stores null and
// returns kFail.
VELLUM_PLUGIN_EXPORT Result RMACreateRMBuildEngine(BuildEngine** engine) {
    if (!engine)
        return kInvalidArgument;
    *engine = new (std::nothrow) Engine;
    return *engine ? kOk : kFail;
}
