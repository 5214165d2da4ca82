#pragma once
// Where the sound goes: the default output of SDL's audio driver, or, when none opens, a silent
// stand-in that asks for sound at the real-time pace (so songs still end on time and the output
// monitor still moves). The stand-in needs no SDL driver, so a real output can be tried while
// it runs: SDL runs one audio driver at a time, and its own silent "dummy" driver would have to
// close for every try, stopping the clock each time.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kj::player {

class AudioOutput {
public:
    enum class Kind { Real, Silent };
    using Callback = void (*)(void* userdata, std::uint8_t* stream, int len);

    // Opens signed 16-bit stereo at `rate` in buffers of `frames`, to be filled by `callback`
    // once started. The real output takes the driver SDL picks (SDL_AUDIODRIVER included); one
    // that picks SDL's silent driver counts as not opened. nullptr, with the reason in `error`,
    // when it did not open. At most one real output exists at a time.
    static std::unique_ptr<AudioOutput> Open(Kind kind, int rate, int frames, Callback callback,
                                             void* userdata, std::string* error = nullptr);
    ~AudioOutput(); // stops the callbacks (waiting for a running one) and closes the output
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    void start();

    Kind kind() const { return device_ ? Kind::Real : Kind::Silent; }
    const std::string& driver() const { return driver_; }

    // SDL marks a device stopped at the moment it reports it removed (SDL_AUDIODEVICEREMOVED):
    // the sound server went away or the device was unplugged.
    bool removed() const;

private:
    AudioOutput() = default;
    void pace();

    std::uint32_t device_ = 0; // the SDL device; 0 for the silent stand-in
    std::string driver_;
    // The silent stand-in.
    int rate_ = 0, frames_ = 0;
    Callback callback_ = nullptr;
    void* userdata_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread pacer_;
};

} // namespace kj::player
