#pragma once
// Where the sound goes: the PulseAudio server through its own client library, else the default
// output of SDL's audio driver, or, when none opens, a silent stand-in that asks for sound at the
// real-time pace (so songs still end on time and the output monitor still moves). The stand-in
// needs no SDL driver, so a real output can be tried while it runs: SDL runs one audio driver at
// a time, and its own silent "dummy" driver would have to close for every try, stopping the
// clock each time.
#include "player/PulseOutput.h"
#include "player/SoundSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kj::player {

class AudioOutput {
public:
    enum class Kind { Real, Silent };

    // Opens signed 16-bit stereo at `rate`, to be filled by `source` once started. The server's
    // own library is used unless SDL_AUDIODRIVER names another driver than PulseAudio; it keeps
    // about `serverFrames` at the server, at `volume` (0..1), corked while `paused`. SDL and the
    // stand-in ask for buffers of `frames`, padded; the driver SDL picks (SDL_AUDIODRIVER
    // included) counts as not opened when it is SDL's silent one. nullptr, with the reason in
    // `error`, when no real output opened. At most one real output exists at a time.
    struct Options {
        int rate = 44100;
        int frames = 4096;
        int serverFrames = 4096;
        float volume = 1.0f;
        bool paused = false;
    };
    static std::unique_ptr<AudioOutput> Open(Kind kind, const Options& options, SoundSource& source,
                                             std::string* error = nullptr);
    ~AudioOutput(); // stops the callbacks (waiting for a running one) and closes the output
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    void start();

    Kind kind() const { return device_ || pulse_ ? Kind::Real : Kind::Silent; }
    const std::string& driver() const { return driver_; }

    // The output has gone: SDL marks a device stopped at the moment it reports it removed
    // (SDL_AUDIODEVICEREMOVED); the server's connection or stream failed.
    bool removed() const;

    // The server scales and pauses the sound itself (at once, however much it holds); the
    // others take it as it is filled.
    bool serverMixes() const { return pulse_ != nullptr; }
    void setVolume(float volume);
    void setPaused(bool paused);
    // Drops what the output holds (a song cut off).
    void flush();
    // Sound is ready after a silence: the server's stream asks for it at once.
    void kick();
    // How long before what is filled now is heard, where the output tracks it.
    std::optional<std::int64_t> latencyFrames() const;

private:
    AudioOutput() = default;
    static void SdlCallback(void* self, std::uint8_t* stream, int len);
    void pace();

    SoundSource* source_ = nullptr;
    std::unique_ptr<PulseOutput> pulse_;
    std::uint32_t device_ = 0; // the SDL device; 0 for the others
    std::string driver_;
    // The silent stand-in.
    int rate_ = 0, frames_ = 0;
    std::atomic<bool> stop_{false};
    std::thread pacer_;
};

} // namespace kj::player
