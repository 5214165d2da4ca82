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
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kj::player {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Frames per device buffer (93 ms): the output wakes the player about eleven times a second. SDL
// keeps real time only with a power of two here: other sizes make its silent sink fall behind by
// up to half.
constexpr int kDeviceFrames = 4096;
// What the sound server holds of the player's stream (743 ms), asked for a quarter at a time:
// about five wakeups a second, and over half a second to spare when the machine is busy. The
// volume, a pause and a cut are carried out by the server, at once.
constexpr int kServerFrames = 32768;
// A real output whose callback has not run for this long has stopped taking sound. A new one
// gets longer: a server's sink may take up to 2 s to ask for more than its first buffer.
constexpr auto kStalled = std::chrono::seconds(1);
constexpr auto kStalledAtStart = std::chrono::seconds(3);
constexpr std::uint64_t kStartCalls = 3;
// How often the real output is tried again while the silent stand-in plays.
constexpr auto kRetryEvery = std::chrono::seconds(1);
constexpr auto kCheckEvery = std::chrono::milliseconds(250);

constexpr std::size_t kMonitorBuffer = capture::kBufferBytes;
// 44.1 kHz samples per monitor buffer.
constexpr std::size_t kMonitorSamples = kMonitorBuffer * Playback::kRate / capture::kSampleRate;
// The monitor copy is handed out one device buffer late: a buffer is filled when the output
// takes it and heard about one buffer later, as the one before it plays out.
constexpr std::size_t kMonitorDelay = 2 * std::size_t(kDeviceFrames);
// A late monitor reader gets at most this much old sound; the rest is dropped.
constexpr std::size_t kMonitorLimit = kMonitorDelay + 2 * kDeviceFrames + 8 * kMonitorSamples;
// Where the server says how late the sound is heard, the reader gets at most this much of what
// has been heard (so sound that a cut dropped at the server is passed over), and may take this
// much before it is heard: a reader waking for two buffers then finds them without waiting again.
constexpr std::size_t kHeardLimit = 8 * kMonitorSamples;
constexpr std::int64_t kHeardAhead = 2 * kMonitorSamples;

// The decoded sound held ahead of the output: 1.5 s, and room for both sides of a crossfade.
std::size_t RingSamples(double crossfadeSeconds) {
    const double seconds = 1.5 + 2 * std::max(crossfadeSeconds, 0.0);
    return std::max<std::size_t>(1 << 17, static_cast<std::size_t>(seconds * Playback::kRate * 2));
}

// Consecutive tracks of one album play on without a crossfade: the same album and the next
// track number (or none on either).
bool SameAlbumNext(const StreamInfo& a, const StreamInfo& b) {
    if (a.album.empty() || a.album != b.album)
        return false;
    return a.track == 0 || b.track == 0 || b.track == a.track + 1;
}

Playback::Output ToOutput(AudioOutput::Kind kind) {
    return kind == AudioOutput::Kind::Real ? Playback::Output::Real : Playback::Output::Silent;
}

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

} // namespace

Playback::Playback(std::function<void()> onEvent, double crossfadeSeconds, GainFor gainFor)
    : onEvent_(std::move(onEvent)), crossfadeSeconds_(std::max(crossfadeSeconds, 0.0)),
      gainFor_(std::move(gainFor)), mix_(2 * kDeviceFrames),
      decode_(RingSamples(crossfadeSeconds_), onEvent_),
      monitorReady_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), monitorIn_(4 * kMonitorSamples) {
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
        pthread_setname_np(pthread_self(), "output");
        keepOutput();
        // SDL keeps its error text per thread; a thread it did not start must free it itself.
        SDL_TLSCleanup();
    });
}

// The real output, else the silent stand-in, not yet started; logs each change of the kind.
std::unique_ptr<AudioOutput> Playback::openOutput() {
    std::string why;
    AudioOutput::Options options;
    options.rate = kRate;
    options.frames = kDeviceFrames;
    options.serverFrames = kServerFrames;
    options.volume = gain_.load();
    options.paused = paused_.load();
    auto device = AudioOutput::Open(AudioOutput::Kind::Real, options, *this, &why);
    if (!device)
        device = AudioOutput::Open(AudioOutput::Kind::Silent, options, *this);
    const auto now = ToOutput(device->kind());
    if (output_.load() != now || device->serverMixes() != serverMixes_.load()) {
        if (device->serverMixes())
            std::fprintf(stderr, "winamp.exe: playing through the PulseAudio server\n");
        else if (now == Output::Real)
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
    std::lock_guard lock(deviceMutex_);
    device_.reset();
    output_ = ToOutput(next->kind());
    serverMixes_ = next->serverMixes();
    lastCall_ = Now();
    calls_ = 0;
    device_ = std::move(next);
    // What changed while it opened.
    device_->setVolume(gain_.load());
    device_->setPaused(paused_.load());
    device_->start();
}

void Playback::keepOutput() {
    auto nextTry = Clock::now() + kRetryEvery;
    std::unique_lock lock(keeperMutex_);
    while (!keeperWake_.wait_for(lock, kCheckEvery, [&] { return keeperStop_; })) {
        lock.unlock();
        if (device_->kind() == AudioOutput::Kind::Real) {
            // An output the server feeds on its own schedule asks rarely, and never while
            // paused or when it holds enough: only its connection says it is lost.
            const auto quiet = std::chrono::nanoseconds(Now() - lastCall_.load());
            const bool stalled = !device_->serverMixes() &&
                                 quiet > (calls_.load() < kStartCalls ? kStalledAtStart : kStalled);
            if (device_->removed() || stalled) {
                std::fprintf(stderr, "winamp.exe: the sound output was lost\n");
                {
                    std::lock_guard deviceLock(deviceMutex_);
                    device_.reset(); // frees SDL's driver for the next try
                }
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
    const bool wasPaused = state_ == State::Paused;
    playing_ = ++song_;
    current_ = song_;
    queued_ = 0;
    paused_ = false;
    if (!decoder) {
        wantSound_ = false;
        cut();
        decode_.start(nullptr, song_);
        state_ = State::Stopped;
        info_ = {};
        return false;
    }
    info_ = decoder->info();
    const float gain = gainFor_ ? gainFor_(path, info_) : 1.0f;
    wantSound_ = true;
    cut();
    decode_.start(std::move(decoder), song_, gain);
    kick();
    if (wasPaused)
        if (std::lock_guard lock(deviceMutex_); device_)
            device_->setPaused(false);
    state_ = State::Playing;
    return true;
}

void Playback::cut() {
    const bool audible = ended_.load() != decode_.stream().heard.load();
    cutTo_ = song_;
    std::lock_guard lock(deviceMutex_);
    if (device_ && audible)
        device_->flush();
}

void Playback::kick() {
    std::lock_guard lock(deviceMutex_);
    if (device_)
        device_->kick();
}

bool Playback::needsNext() const {
    return queued_ == 0 && state() != State::Stopped && decode_.decoded() == playing_;
}

bool Playback::queue(const std::string& path, std::string* error) {
    auto decoder = Decoder::Open(path, kRate, error);
    if (!decoder)
        return false;
    queuedInfo_ = decoder->info();
    const float gain = gainFor_ ? gainFor_(path, queuedInfo_) : 1.0f;
    // At most half of the next song (the decode thread keeps it to half of the ending one).
    const double seconds = SameAlbumNext(info_, queuedInfo_)
                               ? 0.0
                               : std::min(crossfadeSeconds_, queuedInfo_.durationMs / 2000.0);
    const auto fade = static_cast<std::uint64_t>(std::lround(seconds * kRate)) * 2;
    queued_ = ++song_;
    current_ = song_;
    decode_.follow(std::move(decoder), song_, gain, fade);
    return true;
}

void Playback::dropQueued() {
    if (queued_ == 0)
        return;
    queued_ = 0;
    current_ = ++song_;
    decode_.follow(nullptr, song_, 1.0f, 0);
}

void Playback::stop() {
    const bool wasPaused = state_ == State::Paused;
    playing_ = ++song_;
    current_ = song_;
    queued_ = 0;
    paused_ = false;
    wantSound_ = false;
    cut();
    decode_.start(nullptr, song_);
    if (wasPaused)
        if (std::lock_guard lock(deviceMutex_); device_)
            device_->setPaused(false);
    state_ = State::Stopped;
    info_ = {};
}

void Playback::togglePause() {
    const State now = state();
    if (now == State::Stopped)
        return;
    state_ = now == State::Playing ? State::Paused : State::Playing;
    paused_ = state_ == State::Paused;
    if (std::lock_guard lock(deviceMutex_); device_)
        device_->setPaused(paused_);
}

Playback::Event Playback::takeEvent() {
    if (queued_ != 0 && decode_.stream().heard.load() == queued_) {
        playing_ = queued_;
        queued_ = 0;
        info_ = queuedInfo_;
        return Event::Advanced;
    }
    if (ended_.load() != song_ || endSeen_.load() == song_)
        return Event::None;
    endSeen_ = song_;
    return Event::Ended;
}

Playback::State Playback::state() const {
    return ended_.load() == song_ ? State::Stopped : state_;
}

std::int64_t Playback::positionMs() const {
    if (state() == State::Stopped || decode_.stream().heard.load() != playing_)
        return 0;
    std::int64_t frames = frames_.load();
    // What the server still holds has not been heard yet.
    if (std::lock_guard lock(deviceMutex_); device_)
        frames -= device_->latencyFrames().value_or(0);
    return std::max<std::int64_t>(frames, 0) * 1000 / kRate;
}

StreamInfo Playback::info() const {
    return state() == State::Stopped ? StreamInfo{} : info_;
}

void Playback::setVolume(double volume) {
    volume_ = std::clamp(volume, 0.0, 255.0);
    gain_ = static_cast<float>(volume_ / 255.0);
    if (std::lock_guard lock(deviceMutex_); device_)
        device_->setVolume(gain_);
}

bool Playback::expectsSound() const {
    const SongStream& stream = decode_.stream();
    if (stream.mark.read().song < cutTo_.load())
        return true; // a song is being opened
    return wantSound_.load() && !paused_.load() && ended_.load() != stream.heard.load();
}

std::size_t Playback::fill(std::int16_t* out, std::size_t frames, bool pad) {
    lastCall_.store(Now(), std::memory_order_relaxed);
    calls_.fetch_add(1, std::memory_order_relaxed);
    SongStream& stream = decode_.stream();
    SampleRing<std::int16_t>& ring = stream.ring;
    const SongMark mark = stream.mark.read();
    const std::size_t want = frames * 2;
    // A song cuts in that the decode thread has not taken up yet: nothing more of the one cut off.
    if (mark.song < cutTo_.load(std::memory_order_relaxed)) {
        if (!pad)
            return 0;
        std::fill(out, out + want, std::int16_t{0});
        monitorRing_.push(out, want);
        const std::uint64_t one = 1;
        [[maybe_unused]] auto w = ::write(monitorReady_.get(), &one, sizeof one);
        return frames;
    }
    std::uint64_t heard = stream.heard.load(std::memory_order_relaxed);
    const auto hear = [&](std::uint64_t song) {
        heard = song;
        frames_ = 0;
        stream.heard.store(song, std::memory_order_release);
    };
    // A song that does not follow the one heard cuts in.
    if (mark.song != heard && mark.after != heard) {
        ring.skipTo(mark.start);
        fade_.on = false;
        hear(mark.song);
    }
    std::size_t got = 0; // samples
    bool news = false;
    while (!paused_.load(std::memory_order_relaxed) && got < want) {
        const std::uint64_t read = ring.read();
        std::size_t n = 0;
        if (fade_.on) {
            n = fade(out + got, want - got); // before a song that may already wait behind it
        } else if (mark.song != heard) {
            // The next song waits: it takes over where its fade begins, or at the end.
            const std::uint64_t length =
                std::min(mark.fade, mark.afterEnd - std::min(read, mark.afterEnd));
            const std::uint64_t from = mark.afterEnd - length;
            if (read >= from) {
                hear(mark.song);
                news = true;
                if (length > 0)
                    fade_ = Fade{true, mark.afterEnd, mark.start, length};
                else
                    ring.skipTo(mark.start);
                continue;
            }
            n = ring.pop(out + got, std::min<std::uint64_t>(want - got, from - read));
        } else {
            const std::uint64_t left = mark.end > read ? mark.end - read : 0;
            n = ring.pop(out + got, std::min<std::uint64_t>(want - got, left));
            if (mark.end != SongMark::kNoEnd && ring.read() >= mark.end) {
                got += n;
                frames_ += static_cast<std::int64_t>(n / 2);
                if (ended_.load() != heard) {
                    ended_ = heard;
                    news = true;
                }
                break;
            }
        }
        got += n;
        frames_ += static_cast<std::int64_t>(n / 2);
        if (n == 0)
            break; // not decoded yet
    }
    const std::size_t given = pad ? want : got;
    std::fill(out + got, out + given, std::int16_t{0});
    if (const float gain = gain_.load(std::memory_order_relaxed);
        gain < 1.0f && !serverMixes_.load(std::memory_order_relaxed)) {
        for (std::size_t i = 0; i < got; ++i)
            out[i] = static_cast<std::int16_t>(std::lround(out[i] * gain));
    }
    monitorRing_.push(out, given);
    const std::uint64_t one = 1;
    [[maybe_unused]] auto w = ::write(monitorReady_.get(), &one, sizeof one); // never blocks
    if (news && onEvent_)
        onEvent_();
    return given / 2;
}

// Equal power: the ending song at cos, the next one at sin of the same quarter turn, so that the
// sum of two unrelated sounds keeps its power throughout.
std::size_t Playback::fade(std::int16_t* out, std::size_t n) {
    SampleRing<std::int16_t>& ring = decode_.stream().ring;
    const std::uint64_t read = ring.read();
    n = std::min<std::uint64_t>({n, fade_.tailEnd - read, mix_.size()});
    const std::uint64_t into = fade_.length - (fade_.tailEnd - read); // samples into the fade
    const std::size_t taken = ring.pop(out, n);
    const std::size_t next = ring.peek(fade_.head + into, mix_.data(), taken);
    std::fill(mix_.begin() + static_cast<std::ptrdiff_t>(next),
              mix_.begin() + static_cast<std::ptrdiff_t>(taken), std::int16_t{0});
    constexpr double kQuarterTurn = 1.5707963267948966;
    for (std::size_t i = 0; i < taken; i += 2) {
        const double t = double(into + i) / double(fade_.length) * kQuarterTurn;
        const double a = std::cos(t), b = std::sin(t);
        for (std::size_t c = i; c < i + 2; ++c)
            out[c] = static_cast<std::int16_t>(
                std::clamp(std::lround(out[c] * a + mix_[c] * b), -32768L, 32767L));
    }
    if (ring.read() >= fade_.tailEnd) {
        fade_.on = false;
        ring.skipTo(fade_.head + fade_.length);
    }
    return taken;
}

bool Playback::takeMonitor(std::span<std::uint8_t, capture::kBufferBytes> out, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Where the server says how late its sound is heard, what has been heard by now; else a
    // fixed delay behind what was filled.
    std::optional<std::int64_t> latency;
    if (serverMixes_.load()) {
        std::lock_guard lock(deviceMutex_);
        if (device_)
            latency = device_->latencyFrames().value_or(kServerFrames);
    }
    const auto ready = [&] {
        const std::uint64_t written = monitorRing_.written(), read = monitorRing_.read();
        const std::uint64_t behind =
            latency ? std::uint64_t(std::max<std::int64_t>(2 * *latency - kHeardAhead, 0))
                    : kMonitorDelay;
        return written > read + behind ? (written - behind - read) & ~std::uint64_t{1} : 0;
    };
    const std::size_t limit = latency ? kHeardLimit : kMonitorLimit;
    if (const std::size_t heard = ready(); heard > limit)
        monitorRing_.skipTo(monitorRing_.read() + ((heard - limit) & ~std::size_t{1}));
    while (monitorOut_.size() < kMonitorBuffer) {
        const std::size_t heard = ready();
        const std::size_t n =
            heard > 0 ? monitorRing_.pop(monitorIn_.data(), std::min(monitorIn_.size(), heard)) : 0;
        if (n == 0 && latency) {
            // The server's clock moves on by itself: sleeps for what is missing, then asks it.
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero())
                break;
            const auto missing = std::chrono::microseconds(
                1'000'000LL * std::int64_t(kMonitorBuffer - monitorOut_.size()) / 2 /
                capture::kSampleRate);
            std::this_thread::sleep_for(std::min<Clock::duration>(left, missing + 1ms));
            std::lock_guard lock(deviceMutex_);
            latency = device_ && device_->serverMixes()
                          ? device_->latencyFrames().value_or(kServerFrames)
                          : std::optional<std::int64_t>{};
            continue;
        }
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
        if (const float gain = gain_.load(); latency && gain < 1.0f)
            for (std::size_t i = 0; i < n; ++i) // the server scales what it plays
                monitorIn_[i] = static_cast<std::int16_t>(std::lround(monitorIn_[i] * gain));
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
