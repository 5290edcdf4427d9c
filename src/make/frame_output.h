#pragma once
// The plug-in's side of a make: one frame period's picture and sound handed
// to the export plug-in, either on the make's own thread or, overlapped with
// compositing the next frame, on a writing thread of their own.
//
// Both ways make the same calls in the same order (WriteVideo then
// WriteAudio, frame by frame), so the file is the same; the overlapped one
// only needs pictures and sound blocks of its own, so that the next frame can
// be drawn while this one is encoded. Nothing here allocates once a make runs.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "make/make_job.h"
#include "platform/stop_token.h"

namespace vellum {

class Surface;

// One frame period ready for the plug-in.
struct MakeFrame {
    int t0 = 0;
    Surface* picture = nullptr; // none: no picture in this make
    const std::int16_t* audio = nullptr;
    int audio_bytes = 0;
};

// Writes frame periods and keeps the make's count of them.
class FrameWriter {
public:
    FrameWriter(ExportPlugin& plugin, StopToken& stop, MakeResult& result, int frames,
                MakeProgressSink progress, void* progress_context)
        : plugin_(plugin), stop_(stop), result_(result), frames_(frames), progress_(progress),
          progress_context_(progress_context) {}

    // False once a stop is requested or a picture could not be locked (which
    // requests one after writing that frame's sound): later frames are not
    // written.
    bool Write(const MakeFrame& frame);

private:
    ExportPlugin& plugin_;
    StopToken& stop_;
    MakeResult& result_;
    int frames_;
    MakeProgressSink progress_;
    void* progress_context_;
    bool halted_ = false;
};

// Slots between the make's thread, which fills them in turn, and the writing
// thread, which empties them; a third one evens out frames that take longer
// on either side. Acquire and Publish belong to the make's thread.
class FrameHandover {
public:
    static constexpr int kSlots = 3;

    explicit FrameHandover(FrameWriter& writer);
    ~FrameHandover(); // Finish

    // The slot to fill next, once the writer is done with it.
    int Acquire();
    void Publish(int slot, const MakeFrame& frame);
    // Waits until every published frame is written and ends the thread.
    void Finish();

private:
    void Run();

    FrameWriter& writer_;
    std::mutex lock_;
    std::condition_variable changed_;
    MakeFrame frames_[kSlots];
    bool full_[kSlots] = {};
    int next_fill_ = 0;
    int next_write_ = 0;
    bool closing_ = false;
    std::thread thread_;
};

} // namespace vellum
