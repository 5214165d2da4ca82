#pragma once
// The sound path: the playing song (decoded ahead on its own thread), the output (kept open by
// its own thread), the volume, the position, and a copy of the output at 11025 Hz stereo unsigned
// 8-bit for the output monitor.
//
// The audio callback only copies from the decoded stream, scales by the volume and copies into
// the monitor's ring: no allocation, no lock, no file. The output runs for the player's whole
// life; while paused or stopped it plays silence, so the monitor copy keeps the real-time pace.
#include "platform/capture/CaptureFormat.h"
#include "platform/messages/Socket.h"
#include "player/AudioOutput.h"
#include "player/DecodeThread.h"
#include "player/FfmpegHandles.h"
#include "player/SampleRing.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace kj::player {

class Playback {
public:
    static constexpr int kRate = 44100;

    enum class State { Stopped, Playing, Paused };
    // Where the sound goes: nowhere before startOutput(), then a real output or the silent
    // stand-in.
    enum class Output { None, Real, Silent };

    // `onEnded` runs on the audio thread when a song has played to its end; it must only wake
    // the owner, who then calls takeEnded().
    explicit Playback(std::function<void()> onEnded);
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Opens the output (the real one, else the silent stand-in) and from then on keeps one
    // open: a real output that is lost or stops taking sound gives way to the silent stand-in,
    // and the real one is tried again about once a second. The song and its position go on
    // throughout.
    void startOutput();
    Output output() const { return output_.load(); }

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
    double volume() const { return volume_; }

    // Waits up to `timeoutMs` for the next 512 bytes of the monitor copy; fills what is missing
    // with silence and returns false when they did not come in time. One reader at a time.
    bool takeMonitor(std::span<std::uint8_t, capture::kBufferBytes> out, int timeoutMs);

private:
    static void Callback(void* self, std::uint8_t* stream, int len);
    void fill(std::int16_t* out, int frames);
    void keepOutput();
    std::unique_ptr<AudioOutput> openOutput();
    void switchOutput(std::unique_ptr<AudioOutput> next);

    std::function<void()> onEnded_;

    // Message thread only.
    std::uint64_t song_ = 0; // counts play() and stop()
    State state_ = State::Stopped;
    StreamInfo info_;
    double volume_ = 255.0;

    // Shared with the audio callback, all lock-free.
    std::atomic<std::uint64_t> current_{0}; // song_, for the callback
    std::atomic<bool> paused_{false};
    std::atomic<float> gain_{1.0f};
    std::atomic<std::uint64_t> heard_{0};   // the song the callback plays
    std::atomic<std::int64_t> frames_{0};   // frames of it played
    std::atomic<std::uint64_t> ended_{0};   // the song that ended last, 0 for none
    std::atomic<std::uint64_t> endSeen_{0}; // the song whose end takeEnded() reported
    std::atomic<std::int64_t> lastCall_{0}; // when the callback ran last (steady clock, ns)
    std::atomic<std::uint64_t> calls_{0};   // callbacks since the output opened

    DecodeThread decode_;

    SampleRing<std::int16_t> monitorRing_{1 << 16}; // the output as played, 44.1 kHz
    net::UniqueFd monitorReady_;           // an eventfd the callback signals after each buffer
    SwrPtr monitorSwr_;                    // reader's thread only
    std::vector<std::int16_t> monitorIn_;  // reader's thread only
    std::vector<std::uint8_t> monitorOut_; // reader's thread only

    std::atomic<Output> output_{Output::None};
    std::unique_ptr<AudioOutput> device_; // always open once started; the keeper's thread's
    std::mutex keeperMutex_;
    std::condition_variable keeperWake_;
    bool keeperStop_ = false;
    std::thread keeper_;
};

} // namespace kj::player
