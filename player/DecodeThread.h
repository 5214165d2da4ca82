#pragma once
// Decodes the song it is handed on a thread of its own, up to 1.5 s ahead of the output, into a
// bounded ring that the audio callback reads without waiting: file reading and decoding never
// hold up the sound.
#include "player/Decoder.h"
#include "player/SampleRing.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace kj::player {

// The decoded sound: interleaved stereo samples, and where in them the latest song begins and
// ends. The decode thread writes; the audio callback reads.
struct SongStream {
    static constexpr std::uint64_t kNoEnd = std::numeric_limits<std::uint64_t>::max();
    SampleRing<std::int16_t> ring{1 << 17};
    // Written in this order (and read in the opposite one): `end`, `start`, then `song`.
    std::atomic<std::uint64_t> song{0};     // the latest song handed over
    std::atomic<std::uint64_t> start{0};    // ring position where its samples begin
    std::atomic<std::uint64_t> end{kNoEnd}; // ring position where they end, once decoded so far
};

class DecodeThread {
public:
    DecodeThread();
    ~DecodeThread();
    DecodeThread(const DecodeThread&) = delete;
    DecodeThread& operator=(const DecodeThread&) = delete;

    // From now on the stream carries song number `song` decoded by `decoder` (nothing, without
    // one); what was queued before is dropped.
    void start(std::unique_ptr<Decoder> decoder, std::uint64_t song);

    SongStream& stream() { return stream_; }

private:
    void run();

    SongStream stream_;
    std::mutex mutex_; // guards the hand-over below; never held while decoding
    std::condition_variable wake_;
    std::unique_ptr<Decoder> next_;
    std::uint64_t nextSong_ = 0;
    std::atomic<bool> handOver_{false}; // also read while decoding, to stop early
    bool stop_ = false;
    std::thread thread_;
};

} // namespace kj::player
