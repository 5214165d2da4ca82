#pragma once
// A bounded ring of samples between one producing and one consuming thread, free of locks and of
// allocation after construction: the audio callback can take from it (or give to it) without
// ever waiting. Positions count every sample that ever passed, so either side can name a place
// in the stream.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kj::player {

template <typename T>
class SampleRing {
public:
    // `capacity` is rounded up to a power of two.
    explicit SampleRing(std::size_t capacity) : buffer_(std::bit_ceil(capacity)) {}
    SampleRing(const SampleRing&) = delete;
    SampleRing& operator=(const SampleRing&) = delete;

    std::size_t capacity() const { return buffer_.size(); }

    // Producer: appends up to `n` samples, as many as there is room for; how many went in.
    std::size_t push(const T* data, std::size_t n) {
        const std::uint64_t w = written_.load(std::memory_order_relaxed);
        const std::uint64_t r = read_.load(std::memory_order_acquire);
        n = std::min<std::size_t>(n, capacity() - static_cast<std::size_t>(w - r));
        copy(data, n, w, [&](std::size_t at, const T* from, std::size_t k) {
            std::memcpy(buffer_.data() + at, from, k * sizeof(T));
        });
        written_.store(w + n, std::memory_order_release);
        return n;
    }
    std::size_t space() const { return capacity() - available(); }

    // Consumer: takes up to `n` samples; how many came.
    std::size_t pop(T* out, std::size_t n) {
        const std::uint64_t r = read_.load(std::memory_order_relaxed);
        n = std::min<std::size_t>(
            n, static_cast<std::size_t>(written_.load(std::memory_order_acquire) - r));
        copy(out, n, r, [&](std::size_t at, T* to, std::size_t k) {
            std::memcpy(to, buffer_.data() + at, k * sizeof(T));
        });
        read_.store(r + n, std::memory_order_release);
        return n;
    }
    // Consumer: copies up to `n` samples from `position` on without taking them; how many were
    // there (none before what has been taken).
    std::size_t peek(std::uint64_t position, T* out, std::size_t n) {
        const std::uint64_t r = read_.load(std::memory_order_relaxed);
        const std::uint64_t w = written_.load(std::memory_order_acquire);
        if (position < r || position >= w)
            return 0;
        n = std::min<std::size_t>(n, static_cast<std::size_t>(w - position));
        copy(out, n, position, [&](std::size_t at, T* to, std::size_t k) {
            std::memcpy(to, buffer_.data() + at, k * sizeof(T));
        });
        return n;
    }
    // Consumer: drops what lies before `position` (never more than has been written).
    void skipTo(std::uint64_t position) {
        const std::uint64_t r = read_.load(std::memory_order_relaxed);
        const std::uint64_t w = written_.load(std::memory_order_acquire);
        read_.store(std::clamp(position, r, w), std::memory_order_release);
    }

    std::size_t available() const {
        return static_cast<std::size_t>(written_.load(std::memory_order_acquire) -
                                        read_.load(std::memory_order_acquire));
    }
    std::uint64_t written() const { return written_.load(std::memory_order_acquire); }
    std::uint64_t read() const { return read_.load(std::memory_order_acquire); }

private:
    // Runs `move` over the one or two stretches that `n` samples from `position` span.
    template <typename P, typename Move>
    void copy(P ptr, std::size_t n, std::uint64_t position, Move move) {
        const std::size_t at = static_cast<std::size_t>(position & (capacity() - 1));
        const std::size_t first = std::min(n, capacity() - at);
        move(at, ptr, first);
        if (n > first)
            move(0, ptr + first, n - first);
    }

    std::vector<T> buffer_;
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> read_{0};
};

} // namespace kj::player
