#pragma once
// Decodes the song it is handed on a thread of its own, as far ahead of the output as its ring
// holds (1.5 s at least), into a bounded ring that the audio callback reads without waiting: file
// reading and decoding never hold up the sound. A song may be handed over to follow the one
// playing: it is decoded into the ring right behind it, so that the output goes from one to the
// other without a gap (or with a crossfade).
#include "player/Decoder.h"
#include "player/SampleRing.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace kj::player {

// Where the latest song lies in the ring.
struct SongMark {
    static constexpr std::uint64_t kNoEnd = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t song = 0;     // its number
    std::uint64_t start = 0;    // ring position where its samples begin
    std::uint64_t end = kNoEnd; // where they end, once decoded so far
    // The song it follows without a cut (0: it cuts in), where that one ends, and the samples
    // over which it fades in over that end (0: straight after it).
    std::uint64_t after = 0;
    std::uint64_t afterEnd = 0;
    std::uint64_t fade = 0;
};

// The latest mark, written by one thread and read by the audio callback without a lock: a
// sequence count that is odd while a write is under way tells the reader to read again.
class MarkBoard {
public:
    void publish(const SongMark& m);
    SongMark read() const;

private:
    std::atomic<std::uint64_t> seq_{0};
    std::atomic<std::uint64_t> song_{0}, start_{0}, end_{SongMark::kNoEnd}, after_{0}, afterEnd_{0},
        fade_{0};
};

// The decoded sound: interleaved stereo samples, and where the latest song lies in them. The
// decode thread writes; the audio callback reads and says which song it plays.
struct SongStream {
    explicit SongStream(std::size_t samples) : ring(samples) {}
    SampleRing<std::int16_t> ring;
    MarkBoard mark;
    std::atomic<std::uint64_t> heard{0}; // the song the callback plays (written by it alone)
};

class DecodeThread {
public:
    // A ring of at least `samples` samples; `onDecoded` runs on the decode thread whenever a
    // song has been decoded to its end (it must only wake the owner).
    explicit DecodeThread(std::size_t samples, std::function<void()> onDecoded = {});
    ~DecodeThread();
    DecodeThread(const DecodeThread&) = delete;
    DecodeThread& operator=(const DecodeThread&) = delete;

    // From now on the stream carries song number `song` decoded by `decoder` (nothing, without
    // one), each sample scaled by `gain`; what was queued before is dropped.
    void start(std::unique_ptr<Decoder> decoder, std::uint64_t song, float gain = 1.0f);
    // Song `song` follows the song the callback plays, once that one is decoded to its end,
    // fading in over its last `fade` samples (at most half of it). It takes the place of a
    // follower not yet heard; without a decoder nothing follows.
    void follow(std::unique_ptr<Decoder> decoder, std::uint64_t song, float gain,
                std::uint64_t fade);

    SongStream& stream() { return stream_; }
    const SongStream& stream() const { return stream_; }
    // The latest song decoded to its end.
    std::uint64_t decoded() const { return decoded_.load(); }

private:
    struct HandOver {
        std::unique_ptr<Decoder> decoder;
        std::uint64_t song = 0;
        float gain = 1.0f;
        std::uint64_t fade = 0;
    };
    void run();

    SongStream stream_;
    std::function<void()> onDecoded_;
    std::atomic<std::uint64_t> decoded_{0};
    std::mutex mutex_; // guards the hand-overs below; never held while decoding
    std::condition_variable wake_;
    HandOver next_, follower_;
    bool hasNext_ = false, hasFollower_ = false;
    std::atomic<bool> handOver_{false}; // a cut waits; also read while decoding, to stop early
    bool stop_ = false;
    std::thread thread_;
};

} // namespace kj::player
