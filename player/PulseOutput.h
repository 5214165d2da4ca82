#pragma once
// Output through the PulseAudio server's own client library: one stream with a server-side
// buffer of its own size, filled straight into the server's memory from the library's thread
// whenever the server asks (a few times a second). The volume is the stream's own volume at the
// server and a pause corks the stream, so both are heard at once however much is buffered; a
// flush drops what is buffered when a song is cut off.
#include "player/SoundSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;
struct pa_mainloop_api;
struct timeval;

namespace kj::player {

class PulseOutput {
public:
    // Connects to the server (never starting one) and opens a stream at `rate` holding about
    // `bufferFrames`, at `volume` (0..1) and corked when `paused`; nullptr, with the reason in
    // `error`, when that fails within a few seconds. `source` is asked, unpadded, on the
    // library's thread.
    static std::unique_ptr<PulseOutput> Open(int rate, int bufferFrames, SoundSource& source,
                                             float volume, bool paused,
                                             std::string* error = nullptr);
    ~PulseOutput(); // no fill runs past it
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // The server went away or failed the stream. An underrun, a late request or a corked stream
    // is not a loss: only the connection's and the stream's own states say so.
    bool lost() const { return lost_.load(); }

    void setVolume(float volume);
    void setPaused(bool paused);
    // Drops what the server holds and asks for new sound at once.
    void flush();
    // Asks for sound at once (a song starts after a silence).
    void kick();
    // How long, in frames, before what is written now is heard; none before the server has said.
    std::optional<std::int64_t> latencyFrames() const;

private:
    PulseOutput() = default;
    static void OnContext(pa_context* c, void* self);
    static void OnStream(pa_stream* s, void* self);
    static void OnWritable(pa_stream* s, std::size_t bytes, void* self);
    static void OnUnderflow(pa_stream* s, void* self);
    static void OnRetry(pa_mainloop_api* api, pa_time_event* e, const struct timeval* tv,
                        void* self);
    void write();
    void applyVolume();

    int rate_ = 0;
    SoundSource* source_ = nullptr;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* retry_ = nullptr;
    float volume_ = 1.0f;
    std::atomic<bool> lost_{false};
};

} // namespace kj::player
