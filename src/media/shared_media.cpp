#include "media/shared_media.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/usable_cores.h"

namespace vellum {

class SharedMediaFile {
public:
    SharedMediaFile(std::string path, std::string key) : path_(std::move(path)), key_(std::move(key)) {}
    ~SharedMediaFile();
    SharedMediaFile(const SharedMediaFile&) = delete;
    SharedMediaFile& operator=(const SharedMediaFile&) = delete;

    const std::string& path() const { return path_; }
    const std::string& key() const { return key_; }

    MediaFacts facts;
    // A still picture, shown as it is by every clip that uses the file.
    std::unique_ptr<MediaSource> still;

private:
    std::string path_;
    std::string key_;
};

struct MediaUser::State {
    uint64_t video_reader = 0; // serial of the reader last drawn with
    uint64_t drawn_stamp = 0;  // that reader's stamp right after drawing
    bool drew = false;
    // The last time whose picture this clip was shown; the picture of time 0
    // was read when the file was probed.
    int32_t shown_ms = 0;
    uint64_t audio_reader = 0;
};

namespace {

struct Reader {
    uint64_t serial = 0;
    const SharedMediaFile* file = nullptr;
    bool audio = false;
    std::unique_ptr<MediaSource> source;
    // The clip using it; none for a reader free to pass on.
    const MediaUser::State* owner = nullptr;
    uint64_t last_use = 0;
    uint64_t generation = 0;
    // Counts the pictures drawn into the reader's surface.
    uint64_t stamp = 0;
    // The time whose picture the surface holds, when `shows`.
    bool shows = false;
    int32_t shown_ms = 0;
    // A thread draws into it with the pool unlocked: nobody else touches its
    // source or surface, and nobody closes it, until it is done.
    bool busy = false;
    // The owner's next picture was drawn ahead: what its FrameAt(ahead_ms)
    // would have done is done, and `ahead_drawn` is what it answered.
    bool ahead = false;
    int32_t ahead_ms = 0;
    bool ahead_drawn = false;
};

// A picture to draw ahead for the clip holding the reader.
struct AheadJob {
    uint64_t reader = 0;
    const MediaUser::State* user = nullptr;
    int32_t ms = 0;
};

struct Pool {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<SharedMediaFile>> files;
    std::vector<std::unique_ptr<Reader>> readers;
    SharedMediaLimits limits;
    uint64_t clock = 0;
    uint64_t generation = 1;
    uint64_t next_serial = 1;
    int64_t probes = 0;
    int64_t opens = 0;
    int64_t unshared = 0;
    // Drawing ahead: the jobs waiting, the threads that run them (started
    // with the first job), and how many readers are busy.
    std::deque<AheadJob> ahead_jobs;
    std::vector<std::thread> ahead_threads;
    std::condition_variable job_posted;
    // A reader stopped being busy. Waited on with the pool's mutex itself,
    // so that code holding it through a lock_guard can wait too.
    std::condition_variable_any reader_done;
    int busy = 0;
    int64_t drawn_ahead = 0;
};

// Never destroyed: clips that outlive static destruction still reach it.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

// Readers are closed only while no thread draws into any of them.
// The caller holds the pool's mutex; pointers to readers taken before may
// be stale after.
void WaitUntilNoneBusy(Pool& pool) {
    pool.reader_done.wait(pool.mutex, [&pool] { return pool.busy == 0; });
}

// The path together with the file's size and time of change, so that a file
// replaced on disk is probed anew; a file whose facts cannot be read is never
// shared.
std::string FileKey(Pool& pool, const std::string& path) {
    std::error_code size_error;
    std::error_code time_error;
    const auto size = std::filesystem::file_size(path, size_error);
    const auto time = std::filesystem::last_write_time(path, time_error);
    if (size_error || time_error) {
        std::lock_guard lock(pool.mutex);
        return path + "\n#" + std::to_string(++pool.unshared);
    }
    return path + "\n" + std::to_string(size) + "\n" +
           std::to_string(time.time_since_epoch().count());
}

Reader* Find(Pool& pool, uint64_t serial) {
    if (serial == 0)
        return nullptr;
    for (const auto& reader : pool.readers)
        if (reader->serial == serial)
            return reader.get();
    return nullptr;
}

int CountOpen(const Pool& pool, bool audio) {
    return static_cast<int>(std::count_if(pool.readers.begin(), pool.readers.end(),
                                          [audio](const auto& r) { return r->audio == audio; }));
}

// Closes the least recently used reader of the kind, preferring one that no
// clip used in the current frame.
void CloseOne(Pool& pool, bool audio) {
    WaitUntilNoneBusy(pool);
    auto victim = pool.readers.end();
    bool victim_idle = false;
    for (auto it = pool.readers.begin(); it != pool.readers.end(); ++it) {
        const Reader& r = **it;
        if (r.audio != audio)
            continue;
        const bool idle = r.generation != pool.generation;
        if (victim == pool.readers.end() || (idle && !victim_idle) ||
            (idle == victim_idle && r.last_use < (*victim)->last_use)) {
            victim = it;
            victim_idle = idle;
        }
    }
    if (victim != pool.readers.end())
        pool.readers.erase(victim);
}

// Readers no clip holds (the probes' readers of a project being loaded, or
// those of clips gone): a few stay open for the next clip, the least recently
// used beyond them close, so that loading many files keeps few open.
void CloseFreeBeyondKept(Pool& pool) {
    WaitUntilNoneBusy(pool);
    for (;;) {
        auto oldest = pool.readers.end();
        int free = 0;
        for (auto it = pool.readers.begin(); it != pool.readers.end(); ++it) {
            if ((*it)->owner)
                continue;
            ++free;
            if (oldest == pool.readers.end() || (*it)->last_use < (*oldest)->last_use)
                oldest = it;
        }
        if (free <= std::max(0, pool.limits.free_readers))
            return;
        pool.readers.erase(oldest);
    }
}

void MakeRoom(Pool& pool, bool audio) {
    const int limit = std::max(1, audio ? pool.limits.audio_readers : pool.limits.video_readers);
    for (int open = CountOpen(pool, audio); open >= limit; --open)
        CloseOne(pool, audio);
}

Reader* Adopt(Pool& pool, const SharedMediaFile& file, std::unique_ptr<MediaSource> source,
              bool audio) {
    MakeRoom(pool, audio);
    auto reader = std::make_unique<Reader>();
    reader->serial = pool.next_serial++;
    reader->file = &file;
    reader->audio = audio;
    reader->source = std::move(source);
    reader->last_use = ++pool.clock;
    pool.readers.push_back(std::move(reader));
    return pool.readers.back().get();
}

// A new reader of the file, or null when it no longer opens as it did.
Reader* OpenReader(Pool& pool, const SharedMediaFile& file, bool audio) {
    std::unique_ptr<MediaSource> source = OpenMediaFile(file.path());
    if (!source || source->kind() != file.facts.kind ||
        source->width() != file.facts.width || source->height() != file.facts.height ||
        source->has_audio() != file.facts.has_audio)
        return nullptr;
    ++pool.opens;
    return Adopt(pool, file, std::move(source), audio);
}

// The reader the clip draws with: its own while nobody took it over, else
// one of the file's that no clip used in this frame, else a new one.
Reader* VideoReaderFor(Pool& pool, const SharedMediaFile& file, const MediaUser::State& user) {
    Reader* own = Find(pool, user.video_reader);
    if (own && own->owner == &user)
        return own;
    Reader* idle = nullptr;
    for (const auto& r : pool.readers) {
        if (r->audio || r->file != &file)
            continue;
        if (!r->owner) {
            idle = r.get();
            break;
        }
        if (r->generation != pool.generation && (!idle || r->last_use < idle->last_use))
            idle = r.get();
    }
    return idle ? idle : OpenReader(pool, file, false);
}

Reader* AudioReaderFor(Pool& pool, const SharedMediaFile& file, const MediaUser::State& user) {
    Reader* own = Find(pool, user.audio_reader);
    if (own && own->owner == &user)
        return own;
    // Only a reader whose sound nobody has read yet is as good as a new one.
    for (const auto& r : pool.readers)
        if (r->audio && r->file == &file && !r->owner)
            return r.get();
    return OpenReader(pool, file, true);
}

MediaFacts Probe(MediaSource& source) {
    MediaFacts facts;
    facts.kind = source.kind();
    facts.has_video = source.has_video();
    facts.width = source.width();
    facts.height = source.height();
    facts.duration_ms = source.duration_ms();
    if (const WaveFormat* format = source.audio_format()) {
        facts.has_audio = true;
        facts.audio_format = *format;
    }
    facts.first_frame_read = !facts.has_video || source.FirstFrameReads();
    return facts;
}

// A clip's FrameAt(ms) on its reader's source: the picture of `ms`, or, when
// that cannot be read, the picture the clip was shown last (`fallback_ms`).
// Runs with the pool unlocked and the reader busy; the reader's new state is
// written back by the caller.
struct Drawn {
    bool drawn = false; // the picture of ms
    bool shows = false;
    int32_t shown_ms = 0;
};

Drawn DrawPicture(MediaSource& source, int32_t ms, int32_t fallback_ms) {
    Drawn result;
    result.drawn = source.FrameAt(ms);
    result.shows = result.drawn;
    result.shown_ms = ms;
    if (!result.drawn && fallback_ms != ms) {
        result.shows = source.FrameAt(fallback_ms);
        result.shown_ms = fallback_ms;
    }
    return result;
}

void MarkBusy(Pool& pool, Reader& reader) {
    reader.busy = true;
    ++pool.busy;
}

void MarkDone(Pool& pool, Reader& reader, const Drawn& drawn) {
    reader.shows = drawn.shows;
    reader.shown_ms = drawn.shown_ms;
    reader.busy = false;
    --pool.busy;
    pool.reader_done.notify_all();
}

void RunAheadJobs(Pool& pool) {
    std::unique_lock lock(pool.mutex);
    for (;;) {
        pool.job_posted.wait(lock, [&pool] { return !pool.ahead_jobs.empty(); });
        const AheadJob job = pool.ahead_jobs.front();
        pool.ahead_jobs.pop_front();
        // The clip may have drawn or let go of the reader since it asked.
        Reader* reader = Find(pool, job.reader);
        if (!reader || reader->owner != job.user || reader->busy ||
            (reader->shows && reader->shown_ms == job.ms))
            continue;
        ++reader->stamp;
        reader->ahead = false;
        MarkBusy(pool, *reader);
        const int32_t fallback = job.user->shown_ms;
        lock.unlock();
        const Drawn drawn = DrawPicture(*reader->source, job.ms, fallback);
        lock.lock();
        reader->ahead = true;
        reader->ahead_ms = job.ms;
        reader->ahead_drawn = drawn.drawn;
        ++pool.drawn_ahead;
        MarkDone(pool, *reader, drawn);
    }
}

// As many threads as cores (at most 4), started with the first job and kept
// for the program's life, like the pool.
void StartAheadThreads(Pool& pool) {
    if (!pool.ahead_threads.empty())
        return;
    const int count = UsableCoresUpTo(4);
    for (int i = 0; i < count; ++i)
        pool.ahead_threads.emplace_back([&pool] { RunAheadJobs(pool); });
}

} // namespace

SharedMediaFile::~SharedMediaFile() {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    WaitUntilNoneBusy(pool);
    std::erase_if(pool.readers, [this](const auto& r) { return r->file == this; });
    const auto entry = pool.files.find(key_);
    if (entry != pool.files.end() && entry->second.expired())
        pool.files.erase(entry);
}

std::shared_ptr<SharedMediaFile> OpenSharedMediaFile(const std::string& path) {
    Pool& pool = ThePool();
    const std::string key = FileKey(pool, path);
    {
        std::lock_guard lock(pool.mutex);
        const auto entry = pool.files.find(key);
        if (entry != pool.files.end())
            if (std::shared_ptr<SharedMediaFile> known = entry->second.lock())
                return known;
    }
    std::unique_ptr<MediaSource> source = OpenMediaFile(path, /*to_probe=*/true);
    if (!source)
        return nullptr;
    auto file = std::make_shared<SharedMediaFile>(path, key);
    file->facts = Probe(*source);

    std::lock_guard lock(pool.mutex);
    // Another thread may have probed the same file meanwhile.
    std::weak_ptr<SharedMediaFile>& slot = pool.files[key];
    if (std::shared_ptr<SharedMediaFile> known = slot.lock())
        return known;
    slot = file;
    ++pool.probes;
    ++pool.opens;
    if (file->facts.kind == MediaKind::Picture) {
        file->still = std::move(source);
    } else if (file->facts.has_video) {
        // The probe's reader passes to the first clip, showing time 0 when
        // the probe drew it (a probing stream reader only decoded it).
        const bool drawn = source->frame_surface() != nullptr;
        Reader* reader = Adopt(pool, *file, std::move(source), false);
        reader->shows = file->facts.first_frame_read && drawn;
        reader->shown_ms = 0;
        reader->stamp = 1;
    } else {
        // Its sound is untouched, as good as a new reader's.
        Adopt(pool, *file, std::move(source), true);
    }
    CloseFreeBeyondKept(pool);
    return file;
}

const MediaFacts& FactsOf(const SharedMediaFile& file) {
    return file.facts;
}

MediaUser::MediaUser(std::shared_ptr<SharedMediaFile> file)
    : file_(std::move(file)), state_(std::make_unique<State>()) {}

MediaUser::~MediaUser() {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    // Nothing more is drawn ahead for this clip, and what is being drawn
    // finishes before its readers pass on.
    std::erase_if(pool.ahead_jobs, [this](const AheadJob& job) { return job.user == state_.get(); });
    WaitUntilNoneBusy(pool);
    // The picture reader passes on; the sound reader was moved by this clip
    // alone and is closed.
    std::erase_if(pool.readers,
                  [this](const auto& r) { return r->audio && r->owner == state_.get(); });
    for (const auto& r : pool.readers)
        if (r->owner == state_.get())
            r->owner = nullptr;
    CloseFreeBeyondKept(pool);
}

const MediaFacts& MediaUser::facts() const {
    return file_->facts;
}

bool MediaUser::FrameAt(int32_t ms) {
    if (file_->still)
        return true;
    if (!file_->facts.has_video)
        return false;
    Pool& pool = ThePool();
    std::unique_lock lock(pool.mutex);
    State& user = *state_;
    Reader* reader = nullptr;
    for (;;) {
        reader = VideoReaderFor(pool, *file_, user);
        if (!reader || !reader->busy)
            break;
        // Being drawn ahead, most likely the very picture asked for.
        pool.reader_done.wait(lock);
    }
    if (!reader) {
        user.drew = false;
        return false;
    }
    // What is queued for the reader is not wanted once the clip draws.
    std::erase_if(pool.ahead_jobs,
                  [reader](const AheadJob& job) { return job.reader == reader->serial; });
    const bool done_ahead = reader->ahead && reader->owner == &user && reader->ahead_ms == ms;
    reader->ahead = false;
    reader->owner = &user;
    reader->last_use = ++pool.clock;
    reader->generation = pool.generation;
    user.video_reader = reader->serial;

    bool drawn = true;
    if (done_ahead) {
        drawn = reader->ahead_drawn;
    } else if (!(reader->shows && reader->shown_ms == ms)) {
        ++reader->stamp;
        MarkBusy(pool, *reader);
        const int32_t fallback = user.shown_ms;
        lock.unlock();
        const Drawn result = DrawPicture(*reader->source, ms, fallback);
        lock.lock();
        MarkDone(pool, *reader, result);
        drawn = result.drawn;
    }
    if (drawn)
        user.shown_ms = ms;
    user.drawn_stamp = reader->stamp;
    user.drew = true;
    return drawn;
}

void MediaUser::DecodeAhead(int32_t ms) {
    if (file_->still || !file_->facts.has_video)
        return;
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    const Reader* reader = Find(pool, state_->video_reader);
    // Only a reader the clip still holds: which reader another clip would
    // take is decided when it draws.
    if (!reader || reader->owner != state_.get() || reader->busy ||
        (reader->shows && reader->shown_ms == ms) || (reader->ahead && reader->ahead_ms == ms))
        return;
    for (AheadJob& job : pool.ahead_jobs)
        if (job.reader == reader->serial) {
            job.ms = ms;
            return;
        }
    StartAheadThreads(pool);
    pool.ahead_jobs.push_back(AheadJob{reader->serial, state_.get(), ms});
    pool.job_posted.notify_one();
}

Surface* MediaUser::picture() const {
    if (file_->still)
        return file_->still->frame_surface();
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    const Reader* reader = Find(pool, state_->video_reader);
    return reader && reader->owner == state_.get() ? reader->source->frame_surface() : nullptr;
}

bool MediaUser::keeps_picture() const {
    if (file_->still)
        return true;
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    const Reader* reader = Find(pool, state_->video_reader);
    return state_->drew && reader && reader->owner == state_.get() &&
           reader->stamp == state_->drawn_stamp;
}

const AudioBuffer* MediaUser::AudioSecondAt(int32_t ms) {
    if (!file_->facts.has_audio)
        return nullptr;
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    Reader* reader = AudioReaderFor(pool, *file_, *state_);
    if (!reader)
        return nullptr;
    reader->owner = state_.get();
    reader->last_use = ++pool.clock;
    reader->generation = pool.generation;
    state_->audio_reader = reader->serial;
    return reader->source->AudioSecondAt(ms);
}

std::unique_ptr<ClipSoundCache> MediaUser::MakeSoundCache(int slots) {
    if (!file_->facts.has_audio)
        return nullptr;
    return std::make_unique<ClipSoundCache>([this](int32_t ms) { return AudioSecondAt(ms); },
                                            file_->facts.audio_format, file_->facts.duration_ms,
                                            slots);
}

void SettleDecodeAhead() {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    pool.ahead_jobs.clear();
    WaitUntilNoneBusy(pool);
}

void BeginSharedMediaFrame() {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    ++pool.generation;
}

void SetSharedMediaLimits(const SharedMediaLimits& limits) {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    pool.limits = limits;
    while (CountOpen(pool, false) > std::max(1, limits.video_readers))
        CloseOne(pool, false);
    while (CountOpen(pool, true) > std::max(1, limits.audio_readers))
        CloseOne(pool, true);
    CloseFreeBeyondKept(pool);
}

SharedMediaLimits DefaultSharedMediaLimits() {
    return SharedMediaLimits{};
}

SharedMediaCounts CountSharedMedia() {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    SharedMediaCounts counts;
    counts.files = static_cast<int>(std::count_if(
        pool.files.begin(), pool.files.end(), [](const auto& f) { return !f.second.expired(); }));
    counts.video_readers = CountOpen(pool, false);
    counts.audio_readers = CountOpen(pool, true);
    counts.probes = pool.probes;
    counts.opens = pool.opens;
    counts.drawn_ahead = pool.drawn_ahead;
    counts.ahead_pending = static_cast<int>(pool.ahead_jobs.size()) + pool.busy;
    return counts;
}

} // namespace vellum
