#include "player/Playback.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kj::player {

namespace {

using Clock = std::chrono::steady_clock;

// Frames per device buffer (46 ms). SDL keeps real time only with a power of two here: other
// sizes make its silent sink fall behind by up to half.
constexpr int kDeviceFrames = 2048;
// A real output whose callback has not run for this long has stopped taking sound. A new one
// gets longer: a server's sink may take up to 2 s to ask for more than its first buffer.
constexpr auto kStalled = std::chrono::seconds(1);
constexpr auto kStalledAtStart = std::chrono::seconds(3);
constexpr std::uint64_t kStartCalls = 3;
// How often the real output is tried again while the silent stand-in plays.
constexpr auto kRetryEvery = std::chrono::seconds(1);
constexpr auto kCheckEvery = std::chrono::milliseconds(100);

constexpr std::size_t kMonitorBuffer = capture::kBufferBytes;
// 44.1 kHz samples per monitor buffer.
constexpr std::size_t kMonitorSamples = kMonitorBuffer * Playback::kRate / capture::kSampleRate;
// A late monitor reader gets at most this much old sound; the rest is dropped.
constexpr std::size_t kMonitorLimit = 16 * kMonitorSamples;

Playback::Output ToOutput(AudioOutput::Kind kind) {
    return kind == AudioOutput::Kind::Real ? Playback::Output::Real : Playback::Output::Silent;
}

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

} // namespace

Playback::Playback(std::function<void()> onEnded)
    : onEnded_(std::move(onEnded)), monitorReady_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      monitorIn_(4 * kMonitorSamples) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_U8, capture::kSampleRate, &stereo,
                            AV_SAMPLE_FMT_S16, kRate, 0, nullptr) == 0)
        monitorSwr_.reset(swr);
    if (monitorSwr_ && swr_init(monitorSwr_.get()) < 0)
        monitorSwr_.reset();
    monitorOut_.reserve(4 * kMonitorBuffer);
}

Playback::~Playback() {
    if (keeper_.joinable()) {
        {
            std::lock_guard lock(keeperMutex_);
            keeperStop_ = true;
        }
        keeperWake_.notify_all();
        keeper_.join();
    }
    device_.reset(); // no callback runs past this line
}

void Playback::startOutput() {
    switchOutput(openOutput());
    keeper_ = std::thread([this] {
        keepOutput();
        // SDL keeps its error text per thread; a thread it did not start must free it itself.
        SDL_TLSCleanup();
    });
}

// The real output, else the silent stand-in, not yet started; logs each change of the kind.
std::unique_ptr<AudioOutput> Playback::openOutput() {
    std::string why;
    auto device =
        AudioOutput::Open(AudioOutput::Kind::Real, kRate, kDeviceFrames, &Callback, this, &why);
    if (!device)
        device =
            AudioOutput::Open(AudioOutput::Kind::Silent, kRate, kDeviceFrames, &Callback, this);
    const auto now = ToOutput(device->kind());
    if (output_.load() != now) {
        if (now == Output::Real)
            std::fprintf(stderr, "winamp.exe: playing through SDL's \"%s\" driver\n",
                         device->driver().c_str());
        else
            std::fprintf(stderr, "winamp.exe: no sound output (%s); playing silently\n",
                         why.c_str());
    }
    return device;
}

// The callback has one caller at a time: the old output stops before the new one starts.
void Playback::switchOutput(std::unique_ptr<AudioOutput> next) {
    device_.reset();
    output_ = ToOutput(next->kind());
    lastCall_ = Now();
    calls_ = 0;
    device_ = std::move(next);
    device_->start();
}

void Playback::keepOutput() {
    auto nextTry = Clock::now() + kRetryEvery;
    std::unique_lock lock(keeperMutex_);
    while (!keeperWake_.wait_for(lock, kCheckEvery, [&] { return keeperStop_; })) {
        lock.unlock();
        if (device_->kind() == AudioOutput::Kind::Real) {
            const auto quiet = std::chrono::nanoseconds(Now() - lastCall_.load());
            const bool stalled = quiet > (calls_.load() < kStartCalls ? kStalledAtStart : kStalled);
            if (device_->removed() || stalled) {
                std::fprintf(stderr, "winamp.exe: the sound output was lost\n");
                device_.reset(); // frees SDL's driver for the next try
                switchOutput(openOutput());
                nextTry = Clock::now() + kRetryEvery;
            }
        } else if (Clock::now() >= nextTry) {
            // The silent stand-in goes on while the real output is tried.
            if (auto real = openOutput(); real->kind() == AudioOutput::Kind::Real)
                switchOutput(std::move(real));
            nextTry = Clock::now() + kRetryEvery;
        }
        lock.lock();
    }
}

bool Playback::play(const std::string& path, std::string* error) {
    auto decoder = Decoder::Open(path, kRate, error);
    ++song_;
    current_ = song_;
    paused_ = false;
    if (!decoder) {
        decode_.start(nullptr, song_);
        state_ = State::Stopped;
        info_ = {};
        return false;
    }
    info_ = decoder->info();
    decode_.start(std::move(decoder), song_);
    state_ = State::Playing;
    return true;
}

void Playback::stop() {
    ++song_;
    current_ = song_;
    paused_ = false;
    decode_.start(nullptr, song_);
    state_ = State::Stopped;
    info_ = {};
}

void Playback::togglePause() {
    const State now = state();
    if (now == State::Stopped)
        return;
    state_ = now == State::Playing ? State::Paused : State::Playing;
    paused_ = state_ == State::Paused;
}

bool Playback::takeEnded() {
    if (ended_.load() != song_ || endSeen_.load() == song_)
        return false;
    endSeen_ = song_;
    return true;
}

Playback::State Playback::state() const {
    return ended_.load() == song_ ? State::Stopped : state_;
}

std::int64_t Playback::positionMs() const {
    if (state() == State::Stopped || heard_.load() != song_)
        return 0;
    return frames_.load() * 1000 / kRate;
}

StreamInfo Playback::info() const {
    return state() == State::Stopped ? StreamInfo{} : info_;
}

void Playback::setVolume(double volume) {
    volume_ = std::clamp(volume, 0.0, 255.0);
    gain_ = static_cast<float>(volume_ / 255.0);
}

void Playback::Callback(void* self, std::uint8_t* stream, int len) {
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    static_cast<Playback*>(self)->fill(samples, len / 4);
}

void Playback::fill(std::int16_t* out, int frames) {
    lastCall_.store(Now(), std::memory_order_relaxed);
    calls_.fetch_add(1, std::memory_order_relaxed);
    SongStream& stream = decode_.stream();
    SampleRing<std::int16_t>& ring = stream.ring;
    const std::uint64_t song = stream.song.load(std::memory_order_acquire);
    if (song != heard_.load(std::memory_order_relaxed)) {
        ring.skipTo(stream.start.load(std::memory_order_acquire));
        frames_ = 0;
        heard_ = song;
    }
    std::size_t got = 0; // samples
    bool ended = false;
    if (!paused_.load(std::memory_order_relaxed)) {
        const std::uint64_t end = stream.end.load(std::memory_order_acquire);
        const std::uint64_t read = ring.read();
        const std::uint64_t left = end > read ? end - read : 0; // samples of the song to come
        got = ring.pop(out, std::min<std::uint64_t>(std::size_t(frames) * 2, left));
        frames_ += static_cast<std::int64_t>(got / 2);
        if (end != SongStream::kNoEnd && ring.read() >= end && ended_.load() != song) {
            ended_ = song;
            ended = true;
        }
    }
    std::fill(out + got, out + std::size_t(frames) * 2, std::int16_t{0});
    if (const float gain = gain_.load(std::memory_order_relaxed); gain < 1.0f) {
        for (std::size_t i = 0; i < got; ++i)
            out[i] = static_cast<std::int16_t>(std::lround(out[i] * gain));
    }
    monitorRing_.push(out, std::size_t(frames) * 2);
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(monitorReady_.get(), &one, sizeof one); // never blocks
    if (ended && onEnded_)
        onEnded_();
}

bool Playback::takeMonitor(std::span<std::uint8_t, capture::kBufferBytes> out, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (const std::size_t queued = monitorRing_.available(); queued > kMonitorLimit)
        monitorRing_.skipTo(monitorRing_.read() + ((queued - kMonitorLimit) & ~std::size_t{1}));
    while (monitorOut_.size() < kMonitorBuffer) {
        const std::size_t n = monitorRing_.pop(monitorIn_.data(), monitorIn_.size());
        if (n == 0) {
            // The ring says what is there; the eventfd only wakes this reader for more.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd wake{monitorReady_.get(), POLLIN, 0};
            if (left.count() <= 0 || ::poll(&wake, 1, static_cast<int>(left.count())) <= 0)
                break;
            std::uint64_t count = 0;
            [[maybe_unused]] auto r = ::read(monitorReady_.get(), &count, sizeof count);
            continue;
        }
        if (!monitorSwr_)
            continue;
        const int inFrames = static_cast<int>(n / 2);
        const int room = swr_get_out_samples(monitorSwr_.get(), inFrames);
        const std::size_t at = monitorOut_.size();
        monitorOut_.resize(at + std::size_t(std::max(room, 0)) * 2);
        std::uint8_t* to = monitorOut_.data() + at;
        const auto* from = reinterpret_cast<const std::uint8_t*>(monitorIn_.data());
        const int made = swr_convert(monitorSwr_.get(), &to, room, &from, inFrames);
        monitorOut_.resize(at + std::size_t(std::max(made, 0)) * 2);
    }
    const std::size_t n = std::min(monitorOut_.size(), kMonitorBuffer);
    std::copy_n(monitorOut_.begin(), n, out.begin());
    monitorOut_.erase(monitorOut_.begin(), monitorOut_.begin() + static_cast<std::ptrdiff_t>(n));
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), std::uint8_t{128});
    return n == kMonitorBuffer;
}

} // namespace kj::player
