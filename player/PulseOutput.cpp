#include "player/PulseOutput.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <pulse/pulseaudio.h>

namespace kj::player {

namespace {

// How long the connection and the stream may take to become ready.
constexpr auto kConnectWithin = std::chrono::seconds(3);
// A fill that came short while more sound is on its way (a song being opened) is asked again
// this soon.
constexpr pa_usec_t kRetryAfter = 10 * PA_USEC_PER_MSEC;

// A locked section of the library's thread.
class Lock {
public:
    explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

pa_cvolume Volume(float volume) {
    pa_cvolume v;
    pa_cvolume_set(&v, 2, volume <= 0.0f ? PA_VOLUME_MUTED : pa_sw_volume_from_linear(volume));
    return v;
}

} // namespace

std::unique_ptr<PulseOutput> PulseOutput::Open(int rate, int bufferFrames, SoundSource& source,
                                               float volume, bool paused, std::string* error) {
    std::unique_ptr<PulseOutput> out(new PulseOutput);
    out->rate_ = rate;
    out->source_ = &source;
    out->volume_ = volume;
    auto fail = [&](const std::string& why) -> std::unique_ptr<PulseOutput> {
        if (error)
            *error = "PulseAudio: " + why;
        return nullptr;
    };
    out->loop_ = pa_threaded_mainloop_new();
    if (!out->loop_)
        return fail("no main loop");
    pa_threaded_mainloop_set_name(out->loop_, "pulse output");
    out->context_ = pa_context_new(pa_threaded_mainloop_get_api(out->loop_), "winamp.exe");
    if (!out->context_)
        return fail("no context");
    pa_context_set_state_callback(out->context_, &OnContext, out.get());
    if (pa_context_connect(out->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail(pa_strerror(pa_context_errno(out->context_)));
    if (pa_threaded_mainloop_start(out->loop_) < 0)
        return fail("the main loop does not start");

    Lock lock(out->loop_);
    const auto deadline = std::chrono::steady_clock::now() + kConnectWithin;
    // A server that never answers: the wait below wakes at the deadline all the same.
    pa_time_event* timeUp = pa_context_rttime_new(
        out->context_,
        pa_rtclock_now() +
            std::chrono::duration_cast<std::chrono::microseconds>(kConnectWithin).count() + 1000,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* loop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
        },
        out->loop_);
    struct TimeUpFree {
        pa_mainloop_api* api;
        pa_time_event* e;
        ~TimeUpFree() {
            if (e)
                api->time_free(e);
        }
    } timeUpFree{pa_threaded_mainloop_get_api(out->loop_), timeUp};
    // Waits for `ready`, signalled by the state callbacks; false on failure or time-out.
    const auto await = [&](auto ready, auto failed) {
        while (!ready()) {
            if (failed() || std::chrono::steady_clock::now() > deadline)
                return false;
            pa_threaded_mainloop_wait(out->loop_); // the state callbacks signal each change
        }
        return true;
    };
    const auto contextState = [&] { return pa_context_get_state(out->context_); };
    if (!await([&] { return contextState() == PA_CONTEXT_READY; },
               [&] { return !PA_CONTEXT_IS_GOOD(contextState()); }))
        return fail(pa_strerror(pa_context_errno(out->context_)));

    const pa_sample_spec format{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(rate), 2};
    out->stream_ = pa_stream_new(out->context_, "winamp.exe", &format, nullptr);
    if (!out->stream_)
        return fail(pa_strerror(pa_context_errno(out->context_)));
    pa_stream_set_state_callback(out->stream_, &OnStream, out.get());
    pa_stream_set_write_callback(out->stream_, &OnWritable, out.get());
    pa_stream_set_underflow_callback(out->stream_, &OnUnderflow, out.get());
    const auto bytes = static_cast<std::uint32_t>(bufferFrames) * 4;
    // The server asks for a quarter of the buffer at a time, so that three quarters are left to
    // play while the machine is too busy to run this thread; it starts after a quarter.
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = bytes;
    attr.prebuf = bytes / 4;
    attr.minreq = bytes / 4;
    attr.fragsize = static_cast<std::uint32_t>(-1);
    const pa_cvolume v = Volume(volume);
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
        PA_STREAM_NOT_MONOTONIC | (paused ? PA_STREAM_START_CORKED : 0));
    if (pa_stream_connect_playback(out->stream_, nullptr, &attr, flags, &v, nullptr) < 0)
        return fail(pa_strerror(pa_context_errno(out->context_)));
    const auto streamState = [&] { return pa_stream_get_state(out->stream_); };
    if (!await([&] { return streamState() == PA_STREAM_READY; },
               [&] { return !PA_STREAM_IS_GOOD(streamState()); }))
        return fail(pa_strerror(pa_context_errno(out->context_)));
    return out;
}

PulseOutput::~PulseOutput() {
    if (loop_)
        pa_threaded_mainloop_stop(loop_); // no callback runs past this line
    if (retry_)
        pa_threaded_mainloop_get_api(loop_)->time_free(retry_);
    if (stream_) {
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
    }
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    if (loop_)
        pa_threaded_mainloop_free(loop_);
}

void PulseOutput::OnContext(pa_context* c, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(c)))
        out->lost_ = true;
    pa_threaded_mainloop_signal(out->loop_, 0);
}

void PulseOutput::OnStream(pa_stream* s, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s)))
        out->lost_ = true;
    pa_threaded_mainloop_signal(out->loop_, 0);
}

void PulseOutput::OnWritable(pa_stream*, std::size_t, void* self) {
    static_cast<PulseOutput*>(self)->write();
}

// The server ran out of sound while a song was playing: the machine was too busy to run this
// thread for longer than the server held. Said, since it is heard as a gap.
void PulseOutput::OnUnderflow(pa_stream*, void* self) {
    if (static_cast<PulseOutput*>(self)->source_->expectsSound())
        std::fprintf(stderr, "winamp.exe: the sound server ran out of sound\n");
}

void PulseOutput::OnRetry(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    static_cast<PulseOutput*>(self)->write();
}

// Fills what the server asks for, straight into its memory, as far as the source has sound;
// when it comes short of sound still on its way, asks again shortly.
void PulseOutput::write() {
    if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return;
    std::size_t wanted = pa_stream_writable_size(stream_);
    bool shortOfSound = false;
    while (wanted >= 4) {
        void* data = nullptr;
        std::size_t bytes = wanted;
        if (pa_stream_begin_write(stream_, &data, &bytes) < 0 || !data || bytes < 4)
            break;
        const std::size_t frames =
            source_->fill(static_cast<std::int16_t*>(data), bytes / 4, false);
        if (frames == 0) {
            pa_stream_cancel_write(stream_);
            shortOfSound = true;
            break;
        }
        pa_stream_write(stream_, data, frames * 4, nullptr, 0, PA_SEEK_RELATIVE);
        wanted -= std::min(wanted, frames * 4);
        if (frames < bytes / 4) {
            shortOfSound = true;
            break;
        }
    }
    if (shortOfSound && source_->expectsSound()) {
        const pa_usec_t at = pa_rtclock_now() + kRetryAfter;
        if (retry_)
            pa_context_rttime_restart(context_, retry_, at);
        else
            retry_ = pa_context_rttime_new(context_, at, &OnRetry, this);
    }
}

void PulseOutput::setVolume(float volume) {
    Lock lock(loop_);
    volume_ = volume;
    applyVolume();
}

void PulseOutput::applyVolume() {
    if (pa_stream_get_state(stream_) != PA_STREAM_READY)
        return;
    const pa_cvolume v = Volume(volume_);
    if (pa_operation* op = pa_context_set_sink_input_volume(context_, pa_stream_get_index(stream_),
                                                            &v, nullptr, nullptr))
        pa_operation_unref(op);
}

void PulseOutput::setPaused(bool paused) {
    Lock lock(loop_);
    if (pa_stream_get_state(stream_) != PA_STREAM_READY)
        return;
    if (pa_operation* op = pa_stream_cork(stream_, paused ? 1 : 0, nullptr, nullptr))
        pa_operation_unref(op);
    if (!paused)
        write(); // what the song has ready goes out with the uncork
}

void PulseOutput::flush() {
    Lock lock(loop_);
    if (pa_stream_get_state(stream_) != PA_STREAM_READY)
        return;
    if (pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr))
        pa_operation_unref(op);
    write();
}

void PulseOutput::kick() {
    Lock lock(loop_);
    write();
}

std::optional<std::int64_t> PulseOutput::latencyFrames() const {
    Lock lock(loop_);
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_state(stream_) != PA_STREAM_READY ||
        pa_stream_get_latency(stream_, &usec, &negative) < 0)
        return std::nullopt;
    if (negative)
        return 0;
    return static_cast<std::int64_t>(usec * static_cast<pa_usec_t>(rate_) / PA_USEC_PER_SEC);
}

} // namespace kj::player
