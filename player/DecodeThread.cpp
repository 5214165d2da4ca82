#include "player/DecodeThread.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <pthread.h>

namespace kj::player {

namespace {
// Samples decoded at a time (23 ms of stereo at 44.1 kHz).
constexpr std::size_t kChunk = 2048;
// How often a full ring, or a follower that cannot follow yet, is looked at again, and how much
// of the ring must be free for a top-up: well inside the 1.5 s it holds, in few wakeups.
constexpr auto kTopUpEvery = std::chrono::milliseconds(200);
constexpr std::size_t kTopUpShare = 4; // a quarter

void Scale(std::int16_t* samples, std::size_t n, float gain) {
    for (std::size_t i = 0; i < n; ++i)
        samples[i] =
            static_cast<std::int16_t>(std::clamp(std::lround(samples[i] * gain), -32768L, 32767L));
}
} // namespace

void MarkBoard::publish(const SongMark& m) {
    const std::uint64_t seq = seq_.load(std::memory_order_relaxed);
    seq_.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    song_.store(m.song, std::memory_order_relaxed);
    start_.store(m.start, std::memory_order_relaxed);
    end_.store(m.end, std::memory_order_relaxed);
    after_.store(m.after, std::memory_order_relaxed);
    afterEnd_.store(m.afterEnd, std::memory_order_relaxed);
    fade_.store(m.fade, std::memory_order_relaxed);
    seq_.store(seq + 2, std::memory_order_release);
}

SongMark MarkBoard::read() const {
    for (;;) {
        const std::uint64_t seq = seq_.load(std::memory_order_acquire);
        if (seq & 1)
            continue; // the writer never waits halfway
        SongMark m;
        m.song = song_.load(std::memory_order_relaxed);
        m.start = start_.load(std::memory_order_relaxed);
        m.end = end_.load(std::memory_order_relaxed);
        m.after = after_.load(std::memory_order_relaxed);
        m.afterEnd = afterEnd_.load(std::memory_order_relaxed);
        m.fade = fade_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (seq_.load(std::memory_order_relaxed) == seq)
            return m;
    }
}

DecodeThread::DecodeThread(std::size_t samples, std::function<void()> onDecoded)
    : stream_(std::max(samples, 2 * kChunk)), onDecoded_(std::move(onDecoded)),
      thread_([this] { run(); }) {}

DecodeThread::~DecodeThread() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void DecodeThread::start(std::unique_ptr<Decoder> decoder, std::uint64_t song, float gain) {
    HandOver old; // a song not yet taken over ends here, outside the lock
    {
        std::lock_guard lock(mutex_);
        old = std::move(next_);
        next_ = HandOver{std::move(decoder), song, gain, 0};
        hasNext_ = true;
        handOver_ = true;
    }
    wake_.notify_all();
}

void DecodeThread::follow(std::unique_ptr<Decoder> decoder, std::uint64_t song, float gain,
                          std::uint64_t fade) {
    HandOver old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(follower_);
        follower_ = HandOver{std::move(decoder), song, gain, fade};
        hasFollower_ = true;
    }
    wake_.notify_all();
}

void DecodeThread::run() {
    pthread_setname_np(pthread_self(), "decode");
    SampleRing<std::int16_t>& ring = stream_.ring;
    std::unique_ptr<Decoder> decoder;
    float gain = 1.0f;
    SongMark last;   // the latest song
    SongMark before; // the one it follows, when it does
    std::array<std::int16_t, kChunk> chunk{};
    std::size_t have = 0, at = 0; // decoded samples in `chunk` not yet in the ring
    for (;;) {
        std::unique_ptr<Decoder> retired, refused; // end outside the lock
        {
            std::unique_lock lock(mutex_);
            // A follower comes after the song the callback plays, once that one is decoded to
            // its end; or in place of a follower not yet heard.
            const auto canFollow = [&] {
                const std::uint64_t heard = stream_.heard.load();
                return (heard == last.song && !decoder && last.end != SongMark::kNoEnd) ||
                       (last.after != 0 && heard == last.after);
            };
            if (!handOver_ && !stop_ && !(hasFollower_ && canFollow())) {
                // With no song there is nothing to do until the next one; with a full ring,
                // until the output has taken some of it.
                if (!decoder && !hasFollower_)
                    wake_.wait(lock);
                else if (!decoder || ring.space() < ring.capacity() / kTopUpShare)
                    wake_.wait_for(lock, kTopUpEvery);
            }
            if (stop_)
                return;
            if (handOver_) {
                handOver_ = false;
                hasNext_ = false;
                retired = std::move(decoder);
                decoder = std::move(next_.decoder);
                gain = next_.gain;
                if (hasFollower_) { // it followed the song that is cut off
                    refused = std::move(follower_.decoder);
                    hasFollower_ = false;
                }
                have = at = 0;
                last = SongMark{};
                last.song = next_.song;
                last.start = ring.written();
                before = SongMark{};
                stream_.mark.publish(last);
            } else if (hasFollower_ && canFollow()) {
                hasFollower_ = false;
                if (stream_.heard.load() != last.song) { // in place of the follower not heard
                    retired = std::move(decoder);
                    last = before;
                }
                before = last;
                decoder = std::move(follower_.decoder);
                gain = follower_.gain;
                have = at = 0;
                last = SongMark{};
                last.song = follower_.song;
                last.start = ring.written();
                last.end = decoder ? SongMark::kNoEnd : last.start;
                last.after = before.song;
                last.afterEnd = before.end;
                last.fade = std::min(follower_.fade, (before.end - before.start) / 2) & ~1ULL;
                stream_.mark.publish(last);
            }
        }
        retired.reset();
        refused.reset();
        if (!decoder)
            continue;
        while (ring.space() >= kChunk && !handOver_.load(std::memory_order_relaxed)) {
            if (at == have) {
                have = static_cast<std::size_t>(decoder->read(chunk.data(), kChunk / 2)) * 2;
                at = 0;
                if (have == 0) {
                    last.end = ring.written();
                    stream_.mark.publish(last);
                    decoder.reset();
                    decoded_ = last.song;
                    if (onDecoded_)
                        onDecoded_();
                    break;
                }
                if (gain != 1.0f)
                    Scale(chunk.data(), have, gain);
            }
            at += ring.push(chunk.data() + at, have - at);
        }
    }
}

} // namespace kj::player
