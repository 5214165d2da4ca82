#include "Playback.h"

#include <SDL.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kj::player {

namespace {

// Frames per device buffer (46 ms). SDL keeps real time only with a power of two here: other
// sizes make its silent sink fall behind by up to half.
constexpr int kDeviceFrames = 2048;
constexpr std::size_t kMonitorBuffer = 512;
// The monitor copy keeps at most this much; older sound is dropped for a late reader.
constexpr std::size_t kMonitorLimit = 16 * kMonitorBuffer;

SDL_AudioDeviceID OpenDevice(void* self, void (*callback)(void*, Uint8*, int)) {
    SDL_AudioSpec want{};
    want.freq = Playback::kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = callback;
    want.userdata = self;
    SDL_AudioSpec have{};
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

} // namespace

Playback::Playback(std::function<void()> onEnded) : onEnded_(std::move(onEnded)) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    swr_alloc_set_opts2(&monitorSwr_, &stereo, AV_SAMPLE_FMT_U8, 11025, &stereo, AV_SAMPLE_FMT_S16,
                        kRate, 0, nullptr);
    if (monitorSwr_ && swr_init(monitorSwr_) < 0)
        swr_free(&monitorSwr_);
}

Playback::~Playback() {
    if (device_) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    swr_free(&monitorSwr_);
}

std::string Playback::openOutput() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        device_ = OpenDevice(this, &Playback::Callback);
        if (!device_)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (!device_) {
        // No sound card or server here: keep time with the silent sink.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
            device_ = OpenDevice(this, &Playback::Callback);
    }
    if (!device_)
        return {};
    SDL_PauseAudioDevice(device_, 0);
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver ? driver : "?";
}

bool Playback::play(const std::string& path, std::string* error) {
    auto decoder = Decoder::Open(path, kRate, error); // file I/O outside the lock
    std::unique_ptr<Decoder> old;
    std::lock_guard lock(mutex_);
    ++song_;
    old = std::move(decoder_);
    if (!decoder) {
        state_ = State::Stopped;
        return false;
    }
    decoder_ = std::move(decoder);
    framesPlayed_ = 0;
    state_ = State::Playing;
    return true;
}

void Playback::stop() {
    std::unique_ptr<Decoder> old;
    std::lock_guard lock(mutex_);
    ++song_;
    old = std::move(decoder_);
    state_ = State::Stopped;
    framesPlayed_ = 0;
}

void Playback::togglePause() {
    std::lock_guard lock(mutex_);
    if (state_ == State::Playing)
        state_ = State::Paused;
    else if (state_ == State::Paused)
        state_ = State::Playing;
}

bool Playback::takeEnded() {
    std::lock_guard lock(mutex_);
    const bool ended = ended_ != 0 && ended_ == song_;
    ended_ = 0;
    return ended;
}

Playback::State Playback::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::int64_t Playback::positionMs() const {
    std::lock_guard lock(mutex_);
    return state_ == State::Stopped ? 0 : framesPlayed_ * 1000 / kRate;
}

StreamInfo Playback::info() const {
    std::lock_guard lock(mutex_);
    return decoder_ && state_ != State::Stopped ? decoder_->info() : StreamInfo{};
}

void Playback::setVolume(double volume) {
    std::lock_guard lock(mutex_);
    volume_ = std::clamp(volume, 0.0, 255.0);
}

double Playback::volume() const {
    std::lock_guard lock(mutex_);
    return volume_;
}

void Playback::Callback(void* self, std::uint8_t* stream, int len) {
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    static_cast<Playback*>(self)->fill(samples, len / 4);
}

void Playback::fill(std::int16_t* out, int frames) {
    bool ended = false;
    {
        std::lock_guard lock(mutex_);
        int got = 0;
        if (state_ == State::Playing && decoder_) {
            got = decoder_->read(out, frames);
            framesPlayed_ += got;
            if (got < frames) {
                state_ = State::Stopped;
                framesPlayed_ = 0;
                decoder_.reset();
                ended_ = song_;
                ended = true;
            }
        }
        std::fill(out + got * 2, out + frames * 2, std::int16_t{0});
        if (volume_ < 255.0) {
            const double gain = volume_ / 255.0;
            for (int i = 0; i < got * 2; ++i)
                out[i] = static_cast<std::int16_t>(std::lround(out[i] * gain));
        }
    }
    copyToMonitor(out, frames);
    if (ended && onEnded_)
        onEnded_();
}

void Playback::copyToMonitor(const std::int16_t* samples, int frames) {
    if (!monitorSwr_)
        return;
    std::vector<std::uint8_t> small(static_cast<std::size_t>(frames) / 2 + 64);
    std::uint8_t* outPtr = small.data();
    const auto* in = reinterpret_cast<const std::uint8_t*>(samples);
    const int got =
        swr_convert(monitorSwr_, &outPtr, static_cast<int>(small.size() / 2), &in, frames);
    if (got <= 0)
        return;
    {
        std::lock_guard lock(monitorMutex_);
        monitor_.insert(monitor_.end(), small.begin(), small.begin() + got * 2);
        if (monitor_.size() > kMonitorLimit)
            monitor_.erase(monitor_.begin(),
                           monitor_.begin() +
                               static_cast<std::ptrdiff_t>(monitor_.size() - kMonitorLimit));
    }
    monitorReady_.notify_all();
}

bool Playback::takeMonitor(std::span<std::uint8_t, 512> out, int timeoutMs) {
    std::unique_lock lock(monitorMutex_);
    const bool full = monitorReady_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                             [&] { return monitor_.size() >= kMonitorBuffer; });
    const std::size_t n = std::min(monitor_.size(), kMonitorBuffer);
    std::copy_n(monitor_.begin(), n, out.begin());
    monitor_.erase(monitor_.begin(), monitor_.begin() + static_cast<std::ptrdiff_t>(n));
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), std::uint8_t{128});
    return full;
}

} // namespace kj::player
