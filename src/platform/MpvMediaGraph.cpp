/*
 * Drives an embedded libmpv player from the GUI thread: a paused player with the software renderer
 * and one file at a time, which can be run, paused, sought and asked for its duration and
 * position. libmpv's callbacks only post one pump task to the GUI poster. The pump drains the
 * event queue, which keeps the load state (entry_, loaded_, ended_, endError_) and the seek and
 * restart counters, and then draws a pending frame into the caller's target or a scratch buffer.
 * Blocking calls wait through WaitFor, which goes on handling events and drawing frames.
 * RenderFile must succeed before Run, Pause or a seek.
 */
#include "platform/MpvMediaGraph.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <utility>

#include "platform/MpvUpright.h"

namespace {

// Frames are still drawn while no target is set, so that libmpv's video output never waits
// for a caller that is not there.
constexpr int kScratchWidth = 64;
// The scratch buffer is 64 × 36 pixels of 4 bytes each, and its stride is 64 × 4 = 256 bytes.
constexpr int kScratchHeight = 36;
// Longest single wait for an event while waiting on a load or a seek, so that frames keep
// being drawn in between.
constexpr double kWaitSliceSeconds = 0.02;

// Joins the step's name with libmpv's text for the code, for example "mpv_initialize failed: "
// followed by that text.
std::string Failure(const char* what, int code) {
    return std::string(what) + " failed: " + mpv_error_string(code);
}

void Check(int code, const char* what) {
    if (code < 0) throw MpvError(Failure(what, code));
}

void CheckTarget(const MpvRenderTarget& target) {
    if (target.pixels == nullptr) throw std::invalid_argument("render target without pixels");
    if (target.width <= 0 || target.height <= 0) {
        throw std::invalid_argument("render target of no size");
    }
    // Each pixel takes 4 bytes, so a row needs at least width × 4 bytes: width 1920 needs a stride
    // of 7680 or more, and a stride of 7682 is refused because it is not a multiple of 4.
    if (target.stride % 4 != 0 || target.stride < static_cast<std::size_t>(target.width) * 4) {
        throw std::invalid_argument("render target stride too small or not a multiple of 4");
    }
}

}  // namespace

MpvMediaGraph::MpvMediaGraph(IPoster& gui, MpvGraphOptions options)
    : gui_(gui), options_(std::move(options)) {
    // libmpv refuses to start under a locale whose decimal separator is not ".".
    if (std::setlocale(LC_NUMERIC, "C") == nullptr) throw MpvError("setlocale(LC_NUMERIC) failed");
    mpv_ = mpv_create();
    if (mpv_ == nullptr) throw MpvError("mpv_create failed");
    // The destructor does not run for a constructor that throws, so this block frees the render
    // context, if one was made, and the handle before it rethrows.
    try {
        const std::pair<const char*, std::string> settings[] = {
            {"config", "no"},
            {"terminal", "no"},
            {"input-default-bindings", "no"},
            {"input-vo-keyboard", "no"},
            {"input-terminal", "no"},
            {"osc", "no"},
            {"ytdl", "no"},
            {"load-scripts", "no"},
            {"load-stats-overlay", "no"},
            {"load-osd-console", "no"},
            {"osd-level", "0"},
            {"idle", "yes"},
            {"keep-open", "yes"},
            {"hr-seek", "yes"},
            {"pause", "yes"},
            // Rotated files are turned by a filter instead (MpvUpright.h).
            {"video-rotate", "no"},
            {"vo", "libmpv"},
            {"audio-fallback-to-null", "yes"},
            {"ao", options_.audioOutput},
            {"audio-device", options_.audioDevice},
        };
        for (const auto& [name, value] : settings) {
            // An empty value keeps libmpv's default, which is how an empty audioOutput or
            // audioDevice is left out.
            if (value.empty()) continue;
            const int code = mpv_set_option_string(mpv_, name, value.c_str());
            if (code < 0) {
                throw MpvError(Failure(("option " + std::string(name) + "=" + value).c_str(), code));
            }
        }
        Check(mpv_initialize(mpv_), "mpv_initialize");
        // The hook makes an MPV_EVENT_HOOK arrive for each opened file; HandleEvent answers it
        // with mpv_hook_continue once the filter is set.
        Check(mpv_hook_add(mpv_, 0, "on_preloaded", 0), "mpv_hook_add(on_preloaded)");

        // The software render API draws into memory the caller provides, with no GPU context.
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        Check(mpv_render_context_create(&render_, mpv_, params), "mpv_render_context_create");
    } catch (...) {
        if (render_ != nullptr) mpv_render_context_free(render_);
        mpv_terminate_destroy(mpv_);
        throw;
    }
    scratch_ = std::make_unique<std::uint32_t[]>(kScratchWidth * kScratchHeight);
    // The callbacks are set last, once the scratch buffer they can lead to drawing into exists.
    mpv_render_context_set_update_callback(render_, &MpvMediaGraph::OnRenderUpdate, this);
    mpv_set_wakeup_callback(mpv_, &MpvMediaGraph::OnWakeup, this);
}

MpvMediaGraph::~MpvMediaGraph() {
    // Once both callbacks are unset no libmpv thread calls into this object any more; tasks
    // still queued find alive_ expired.
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    mpv_render_context_set_update_callback(render_, nullptr, nullptr);
    // The render context is freed before the handle it was made from is destroyed.
    mpv_render_context_free(render_);
    mpv_terminate_destroy(mpv_);
}

// --- callbacks: on libmpv's threads, touching nothing but the atomics and the poster ---

void MpvMediaGraph::OnWakeup(void* self) { static_cast<MpvMediaGraph*>(self)->PostPump(); }

// The frame is marked as due before the post, so the pump that runs next finds framePending_ set.
void MpvMediaGraph::OnRenderUpdate(void* self) {
    auto* graph = static_cast<MpvMediaGraph*>(self);
    graph->framePending_ = true;
    graph->PostPump();
}

void MpvMediaGraph::PostPump() {
    if (pumpPosted_.exchange(true)) return;  // one task in the queue serves them all
    // `alive` is a weak reference to a pointer this object owns, so a task served after the object
    // is destroyed finds it expired and does nothing.
    gui_.Post([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.expired()) return;
        PumpEvents();
    });
}

// --- the GUI thread ---

void MpvMediaGraph::PumpEvents() {
    // The flag is cleared before draining, so a wakeup that arrives during this pump posts a new
    // task rather than being lost.
    pumpPosted_ = false;
    DrainEvents();
    ServeFrame();
}

void MpvMediaGraph::DrainEvents() {
    for (;;) {
        // A timeout of 0 returns MPV_EVENT_NONE at once when the queue is empty, so draining never
        // blocks the GUI thread.
        const mpv_event* event = mpv_wait_event(mpv_, 0);
        if (event->event_id == MPV_EVENT_NONE) return;
        HandleEvent(*event);
    }
}

void MpvMediaGraph::HandleEvent(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_START_FILE:
            // Only the first start after one of this object's loadfile commands becomes the
            // current entry; any other start leaves entry_ as it is.
            if (loadRequested_) {
                entry_ = static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
                loadRequested_ = false;
            }
            break;
        case MPV_EVENT_FILE_LOADED:
            // FILE_LOADED counts only after a START_FILE has set entry_, so a load before any
            // request of ours is ignored.
            if (entry_ >= 0) loaded_ = true;
            break;
        case MPV_EVENT_END_FILE: {
            // Ends of files unloaded before the current one started carry other entries.
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            if (entry_ < 0 || end->playlist_entry_id != entry_) break;
            ended_ = true;
            loaded_ = false;
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                // An error end without a negative code is stored as MPV_ERROR_LOADING_FAILED, so
                // endError_ is nonzero whenever an error ended the current file.
                endError_ = end->error < 0 ? end->error : MPV_ERROR_LOADING_FAILED;
            }
            break;
        }
        // The counters only grow; SetCurrentPositionMs compares them with values it took before
        // its own seek.
        case MPV_EVENT_SEEK:
            ++seeks_;
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            ++restarts_;
            break;
        case MPV_EVENT_HOOK:
            // The file is open and its decoders not yet made: the moment to choose how it shows.
            ShowUpright(mpv_);
            mpv_hook_continue(mpv_, static_cast<const mpv_event_hook*>(event.data)->id);
            break;
        default:
            break;
    }
}

void MpvMediaGraph::ServeFrame() {
    // exchange reads and clears the flag in one step, so an update that arrives after this point
    // sets it again for the next pump.
    if (!framePending_.exchange(false)) return;
    // Without the FRAME bit in the update's result there is no new frame, and nothing is drawn.
    if ((mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME) == 0) return;
    // A frame that cannot be drawn is skipped; the next one tries again.
    try {
        // Without a target the frame is still drawn into the scratch buffer, and the frame handler
        // is not called.
        if (hasTarget_) {
            RenderFrame(target_);
        } else {
            RenderFrame(MpvRenderTarget{scratch_.get(), kScratchWidth, kScratchHeight,
                                        static_cast<std::size_t>(kScratchWidth) * 4,
                                        MpvPixelFormat::Bgr0});
        }
    } catch (const MpvError&) {
        return;
    }
    if (hasTarget_ && onFrame_) onFrame_();
}

// Returns whether `done` held before `timeout` ran out. Each wait for an event lasts at most 20
// ms, so frames keep being served in between; with 5 ms left, it waits 5 ms.
bool MpvMediaGraph::WaitFor(const std::function<bool()>& done,
                            std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    // Events already queued are handled first, so the first test of `done` sees the state they
    // bring.
    DrainEvents();
    while (!done()) {
        const auto left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        ServeFrame();
        const mpv_event* event = mpv_wait_event(mpv_, std::min(left, kWaitSliceSeconds));
        if (event->event_id != MPV_EVENT_NONE) HandleEvent(*event);
    }
    return true;
}

// Resets all per-file state, so the previous file's events and kept duration cannot answer for the
// next file.
void MpvMediaGraph::ForgetFile() {
    entry_ = -1;
    loadRequested_ = false;
    loaded_ = false;
    ended_ = false;
    endError_ = 0;
    lastDurationMs_ = -1;
}

void MpvMediaGraph::Command(const char* const* args, const char* what) {
    Check(mpv_command(mpv_, const_cast<const char**>(args)), what);
}

void MpvMediaGraph::SetPause(bool paused) {
    // MPV_FORMAT_FLAG takes an int that is 1 or 0.
    int flag = paused ? 1 : 0;
    Check(mpv_set_property(mpv_, "pause", MPV_FORMAT_FLAG, &flag), "setting pause");
}

double MpvMediaGraph::ReadDouble(const char* property) {
    double value = 0;
    const int code = mpv_get_property(mpv_, property, MPV_FORMAT_DOUBLE, &value);
    if (code < 0) throw MpvError(Failure(("reading " + std::string(property)).c_str(), code));
    return value;
}

void MpvMediaGraph::SetActive(bool active) {
    // Going inactive stops the current file first, so nothing stays loaded while RenderFile
    // refuses to load a new one.
    if (!active) Stop();
    active_ = active;
}

void MpvMediaGraph::ClearFilters() { Stop(); }

void MpvMediaGraph::Stop() {
    const char* args[] = {"stop", nullptr};
    Command(args, "stop");
    ForgetFile();
}

// Returns 0 once the file is loaded and paused; otherwise a libmpv code: UNINITIALIZED while
// inactive, GENERIC when pausing fails, loadfile's own error, LOADING_FAILED on timeout, or the
// error of a file that ended while loading.
int MpvMediaGraph::RenderFile(const std::string& path) {
    if (!active_) return MPV_ERROR_UNINITIALIZED;
    // Events left over from the previous file are handled under its own state before that state is
    // reset.
    DrainEvents();
    ForgetFile();
    try {
        // Pausing before loadfile makes the file stop on its first frame, and Run later starts
        // playback.
        SetPause(true);
    } catch (const MpvError&) {
        return MPV_ERROR_GENERIC;
    }
    // The path is one argument of its own: blanks, quotes and any UTF-8 pass unchanged.
    const char* args[] = {"loadfile", path.c_str(), "replace", nullptr};
    const int code = mpv_command(mpv_, args);
    if (code < 0) return code;
    // Events are handled only on this thread, so setting the flag after the command still comes
    // before this file's START_FILE is seen.
    loadRequested_ = true;
    if (!WaitFor([this] { return loaded_ || ended_; }, options_.loadTimeout)) {
        const char* stop[] = {"stop", nullptr};
        mpv_command(mpv_, stop);  // best effort: the load failed already
        ForgetFile();
        return MPV_ERROR_LOADING_FAILED;
    }
    // The wait ended with ended_ but not loaded_: the file closed while it was opening.
    if (!loaded_) {
        const int error = endError_ != 0 ? endError_ : MPV_ERROR_LOADING_FAILED;
        ForgetFile();
        return error;
    }
    return 0;
}

void MpvMediaGraph::Run() {
    if (!loaded_) throw MpvError("run: no file loaded");
    SetPause(false);
}

void MpvMediaGraph::Pause() {
    if (!loaded_) throw MpvError("pause: no file loaded");
    SetPause(true);
}

// The duration in seconds is rounded to ms, so 12.3456 s gives 12346 ms; it is also kept, so that
// a file which ends later still answers with it.
std::int64_t MpvMediaGraph::DurationMs() {
    DrainEvents();
    if (!loaded_) {
        if (ended_ && lastDurationMs_ >= 0) return lastDurationMs_;
        throw MpvError("duration: no file loaded");
    }
    lastDurationMs_ = std::llround(ReadDouble("duration") * 1000.0);
    return lastDurationMs_;
}

std::int64_t MpvMediaGraph::CurrentPositionMs() {
    DrainEvents();
    // A file that ended (played out without keep-open, or broken off) reads as played out.
    if (!loaded_) {
        if (ended_ && lastDurationMs_ >= 0) return lastDurationMs_;
        throw MpvError("position: no file loaded");
    }
    int eof = 0;
    Check(mpv_get_property(mpv_, "eof-reached", MPV_FORMAT_FLAG, &eof), "reading eof-reached");
    // At the end of the file the position reads as the duration, so a file played out reports
    // exactly its length.
    if (eof != 0) return DurationMs();
    return std::llround(ReadDouble("time-pos") * 1000.0);
}

void MpvMediaGraph::SetCurrentPositionMs(std::int64_t ms) {
    if (!loaded_) throw MpvError("seek: no file loaded");
    char seconds[32];
    // Writes the seconds with three decimals, so 90500 ms becomes "90.500"; one byte is held back
    // for the terminating zero.
    const auto [end, error] = std::to_chars(seconds, seconds + sizeof seconds - 1,
                                            static_cast<double>(ms) / 1000.0,
                                            std::chars_format::fixed, 3);
    if (error != std::errc()) throw MpvError("seek: position out of range");
    *end = '\0';
    DrainEvents();
    const std::uint64_t seeksBefore = seeks_;
    const char* args[] = {"seek", seconds, "absolute+exact", nullptr};
    Command(args, "seek");
    std::uint64_t restartsAtSeek = 0;
    bool seekSeen = false;
    // The seek has landed only once a SEEK event has come and a PLAYBACK_RESTART has come after
    // it; restarts counted before the SEEK do not count.
    const bool landed = WaitFor(
        [&] {
            // A file that ended stops the wait at once; the check after the wait turns this into
            // an error.
            if (!loaded_) return true;
            if (!seekSeen && seeks_ != seeksBefore) {
                seekSeen = true;
                restartsAtSeek = restarts_;
            }
            return seekSeen && restarts_ != restartsAtSeek;
        },
        options_.seekTimeout);
    if (!loaded_) throw MpvError("seek: the file ended");
    if (!landed) throw MpvError("seek: no frame at the new position in time");
}

void MpvMediaGraph::SetRenderTarget(const MpvRenderTarget& target) {
    CheckTarget(target);
    // A bad target is refused here, before it is stored.
    target_ = target;
    hasTarget_ = true;
}

void MpvMediaGraph::ClearRenderTarget() { hasTarget_ = false; }

void MpvMediaGraph::SetFrameReadyHandler(std::function<void()> handler) {
    onFrame_ = std::move(handler);
}

void MpvMediaGraph::RenderFrame(const MpvRenderTarget& target) {
    CheckTarget(target);
    int size[2] = {target.width, target.height};
    std::size_t stride = target.stride;
    // The params take non-const pointers, so the format names are held in local arrays that live
    // until the render call returns.
    char rgb0[] = "rgb0";
    char bgr0[] = "bgr0";
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},
        {MPV_RENDER_PARAM_SW_FORMAT, target.format == MpvPixelFormat::Rgb0 ? rgb0 : bgr0},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, target.pixels},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    Check(mpv_render_context_render(render_, params), "mpv_render_context_render");
}
