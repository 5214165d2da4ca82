#include "player/DecodeThread.h"

#include <array>
#include <chrono>

namespace kj::player {

namespace {
// Samples decoded at a time (23 ms of stereo at 44.1 kHz).
constexpr std::size_t kChunk = 2048;
// How often a full ring is looked at again: well inside the 1.5 s it holds.
constexpr auto kTopUpEvery = std::chrono::milliseconds(50);
} // namespace

DecodeThread::DecodeThread() : thread_([this] { run(); }) {}

DecodeThread::~DecodeThread() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void DecodeThread::start(std::unique_ptr<Decoder> decoder, std::uint64_t song) {
    std::unique_ptr<Decoder> old; // a song not yet taken over ends here, outside the lock
    {
        std::lock_guard lock(mutex_);
        old = std::move(next_);
        next_ = std::move(decoder);
        nextSong_ = song;
        handOver_ = true;
    }
    wake_.notify_all();
}

void DecodeThread::run() {
    std::unique_ptr<Decoder> decoder;
    std::array<std::int16_t, kChunk> chunk{};
    std::size_t have = 0, at = 0; // decoded samples in `chunk` not yet in the ring
    for (;;) {
        std::unique_ptr<Decoder> retired; // ends outside the lock
        {
            std::unique_lock lock(mutex_);
            // With no song there is nothing to do until the next one; with a full ring, until
            // the output has taken some of it.
            if (!handOver_ && !stop_) {
                if (!decoder)
                    wake_.wait(lock);
                else if (stream_.ring.space() < kChunk)
                    wake_.wait_for(lock, kTopUpEvery);
            }
            if (stop_)
                return;
            if (handOver_) {
                handOver_ = false;
                retired = std::move(decoder);
                decoder = std::move(next_);
                have = at = 0;
                stream_.end.store(SongStream::kNoEnd, std::memory_order_release);
                stream_.start.store(stream_.ring.written(), std::memory_order_release);
                stream_.song.store(nextSong_, std::memory_order_release);
            }
        }
        retired.reset();
        if (!decoder)
            continue;
        while (stream_.ring.space() >= kChunk && !handOver_.load(std::memory_order_relaxed)) {
            if (at == have) {
                have = static_cast<std::size_t>(decoder->read(chunk.data(), kChunk / 2)) * 2;
                at = 0;
                if (have == 0) {
                    stream_.end.store(stream_.ring.written(), std::memory_order_release);
                    decoder.reset();
                    break;
                }
            }
            at += stream_.ring.push(chunk.data() + at, have - at);
        }
    }
}

} // namespace kj::player
