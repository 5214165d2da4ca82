#pragma once
// The sound path: the playing song (decoded ahead on its own thread), the output (kept open by
// its own thread), the volume, the position, and a copy of the output at 11025 Hz stereo unsigned
// 8-bit for the output monitor.
//
// The audio callback only copies from the decoded stream, scales by the volume (unless the sound
// server does) and copies into the monitor's ring: no allocation, no lock, no file. The output
// runs for the player's whole life; while paused or stopped it plays silence, so the monitor
// copy keeps the real-time pace.
#include "platform/capture/CaptureFormat.h"
#include "platform/messages/Socket.h"
#include "player/AudioOutput.h"
#include "player/DecodeThread.h"
#include "player/FfmpegHandles.h"
#include "player/SampleRing.h"
#include "player/SoundSource.h"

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

class Playback : private SoundSource {
public:
    static constexpr int kRate = 44100;

    enum class State { Stopped, Playing, Paused };
    // Where the sound goes: nowhere before startOutput(), then a real output or the silent
    // stand-in.
    enum class Output { None, Real, Silent };

    // What the owner hears of through `onEvent`.
    enum class Event {
        None,
        Advanced, // the queued song plays now, straight after the one before
        Ended,    // the song played last has played to its end and nothing follows it
    };
    // The gain a song is played at (1 for its own level), from its path and tags.
    using GainFor = std::function<float(const std::string& path, const StreamInfo& info)>;

    // `onEvent` runs on the audio or the decode thread when there is news for takeEvent() or
    // needsNext(); it must only wake the owner. Songs of different albums overlap by
    // `crossfadeSeconds` (0: none).
    explicit Playback(std::function<void()> onEvent, double crossfadeSeconds = 0,
                      GainFor gainFor = {});
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Opens the output (the real one, else the silent stand-in) and from then on keeps one
    // open: a real output that is lost or stops taking sound gives way to the silent stand-in,
    // and the real one is tried again about once a second. The song and its position go on
    // throughout.
    void startOutput();
    Output output() const { return output_.load(); }

    // Starts `path` from its beginning, cutting off what plays; false (reason in `error`) when
    // it cannot be decoded.
    bool play(const std::string& path, std::string* error = nullptr);
    // Queues `path` to follow the playing song without a gap (crossfading unless both are
    // consecutive tracks of one album), in place of one queued before; only once needsNext().
    bool queue(const std::string& path, std::string* error = nullptr);
    // Nothing follows the playing song after all.
    void dropQueued();
    // The playing song has been decoded to its end and nothing is queued to follow it.
    bool needsNext() const;
    void stop();
    void togglePause();

    // What happened since last asked, once.
    Event takeEvent();

    State state() const;
    std::int64_t positionMs() const;
    StreamInfo info() const; // all zero while stopped

    void setVolume(double volume); // 0..255
    double volume() const { return volume_; }

    // Waits up to `timeoutMs` for the next 512 bytes of the monitor copy; fills what is missing
    // with silence and returns false when they did not come in time. One reader at a time.
    bool takeMonitor(std::span<std::uint8_t, capture::kBufferBytes> out, int timeoutMs);

private:
    std::size_t fill(std::int16_t* out, std::size_t frames, bool pad) override;
    bool expectsSound() const override;
    // What plays is cut off: nothing more of it is written, and the output drops what it holds
    // of it unless it has ended. Runs before the next song's decoding starts, so that none of
    // that one is written and then dropped with it.
    void cut();
    // The output asks for sound at once (a song was started).
    void kick();
    // Takes up to `n` samples of the fade's ending song and mixes the next one's in.
    std::size_t fade(std::int16_t* out, std::size_t n);
    void keepOutput();
    std::unique_ptr<AudioOutput> openOutput();
    void switchOutput(std::unique_ptr<AudioOutput> next);

    std::function<void()> onEvent_;
    const double crossfadeSeconds_;
    GainFor gainFor_;

    // Message thread only.
    std::uint64_t song_ = 0;    // counts play(), queue(), dropQueued() and stop()
    std::uint64_t playing_ = 0; // the song whose info() is given
    std::uint64_t queued_ = 0;  // the song queued to follow it, 0 for none
    State state_ = State::Stopped;
    StreamInfo info_, queuedInfo_;
    double volume_ = 255.0;

    // Shared with the audio callback, all lock-free.
    std::atomic<std::uint64_t> current_{0}; // song_, for the callback
    std::atomic<std::uint64_t> cutTo_{0};   // the latest song that cuts in (play() or stop())
    std::atomic<bool> wantSound_{false};    // a song plays or is being opened
    std::atomic<bool> serverMixes_{false};  // the output applies the volume itself
    std::atomic<bool> paused_{false};
    std::atomic<float> gain_{1.0f};
    std::atomic<std::int64_t> frames_{0};   // frames played of the song the callback plays
    std::atomic<std::uint64_t> ended_{0};   // the song that ended last, 0 for none
    std::atomic<std::uint64_t> endSeen_{0}; // the song whose end takeEnded() reported
    std::atomic<std::int64_t> lastCall_{0}; // when the callback ran last (steady clock, ns)
    std::atomic<std::uint64_t> calls_{0};   // callbacks since the output opened

    // The audio callback's own: a crossfade under way.
    struct Fade {
        bool on = false;
        std::uint64_t tailEnd = 0; // where the ending song ends in the ring
        std::uint64_t head = 0;    // where the next one begins
        std::uint64_t length = 0;  // samples
    } fade_;
    std::vector<std::int16_t> mix_; // the next song's samples during a fade

    DecodeThread decode_;

    SampleRing<std::int16_t> monitorRing_{1 << 17}; // the output as filled, 44.1 kHz
    net::UniqueFd monitorReady_;           // an eventfd the callback signals after each buffer
    SwrPtr monitorSwr_;                    // reader's thread only
    std::vector<std::int16_t> monitorIn_;  // reader's thread only
    std::vector<std::uint8_t> monitorOut_; // reader's thread only

    std::atomic<Output> output_{Output::None};
    // Always open once started; replaced by the keeper's thread, asked by the others.
    std::unique_ptr<AudioOutput> device_;
    mutable std::mutex deviceMutex_; // guards device_ (never held by the callback)
    std::mutex keeperMutex_;
    std::condition_variable keeperWake_;
    bool keeperStop_ = false;
    std::thread keeper_;
};

} // namespace kj::player
