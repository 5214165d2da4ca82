#pragma once
// The sound path: the playing song's decoder, the SDL output device (falling back to SDL's
// "dummy" driver, a silent sink paced in real time, when no real output opens), the volume, the
// position, and a copy of the output at 11025 Hz stereo unsigned 8-bit for the output monitor.
//
// The device runs for the player's whole life; while paused or stopped it plays silence, so the
// monitor copy keeps the real-time pace.
#include "Decoder.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

struct SwrContext;

namespace kj::player {

class Playback {
public:
    static constexpr int kRate = 44100;

    enum class State { Stopped, Playing, Paused };

    // `onEnded` runs on the audio thread when a song has played to its end; it must only wake
    // the owner, who then calls takeEnded().
    explicit Playback(std::function<void()> onEnded);
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Opens the output; the name of the SDL driver in use, empty when none opened.
    std::string openOutput();

    // Starts `path` from its beginning; false (reason in `error`) when it cannot be decoded.
    bool play(const std::string& path, std::string* error = nullptr);
    void stop();
    void togglePause();

    // True once after the song started last has played to its end.
    bool takeEnded();

    State state() const;
    std::int64_t positionMs() const;
    StreamInfo info() const; // all zero while stopped

    void setVolume(double volume); // 0..255
    double volume() const;

    // Waits up to `timeoutMs` for the next 512 bytes of the monitor copy; fills what is missing
    // with silence and returns false when they did not come in time.
    bool takeMonitor(std::span<std::uint8_t, 512> out, int timeoutMs);

private:
    static void Callback(void* self, std::uint8_t* stream, int len);
    void fill(std::int16_t* out, int frames);
    void copyToMonitor(const std::int16_t* samples, int frames);

    std::function<void()> onEnded_;
    std::uint32_t device_ = 0;

    mutable std::mutex mutex_; // guards everything below that the audio thread touches
    std::unique_ptr<Decoder> decoder_;
    State state_ = State::Stopped;
    std::int64_t framesPlayed_ = 0;
    double volume_ = 255.0;
    std::uint64_t song_ = 0;  // counts play() and stop()
    std::uint64_t ended_ = 0; // the song_ that ended last, 0 for none

    std::mutex monitorMutex_;
    std::condition_variable monitorReady_;
    std::deque<std::uint8_t> monitor_;
    SwrContext* monitorSwr_ = nullptr; // audio thread only
};

} // namespace kj::player
