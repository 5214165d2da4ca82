#include "player/AudioOutput.h"

#include "platform/sdl/AudioStart.h"

#include <SDL.h>
#include <chrono>
#include <string>

namespace kj::player {

std::unique_ptr<AudioOutput> AudioOutput::Open(Kind kind, int rate, int frames, Callback callback,
                                               void* userdata, std::string* error) {
    std::unique_ptr<AudioOutput> out(new AudioOutput);
    out->rate_ = rate;
    out->frames_ = frames;
    out->callback_ = callback;
    out->userdata_ = userdata;
    if (kind == Kind::Silent) {
        out->driver_ = "silent";
        return out;
    }
    auto fail = [&](const std::string& why) -> std::unique_ptr<AudioOutput> {
        if (error)
            *error = why;
        return nullptr;
    };
    if (sdl::StartAudio() != 0)
        return fail(SDL_GetError());
    const char* name = SDL_GetCurrentAudioDriver();
    out->driver_ = name ? name : "";
    if (out->driver_ == "dummy") {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail("SDL_AUDIODRIVER names SDL's silent driver");
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(frames);
    want.callback = callback;
    want.userdata = userdata;
    SDL_AudioSpec have{};
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0); // opens paused
    if (!out->device_) {
        const std::string why = out->driver_ + ": " + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(why);
    }
    return out;
}

AudioOutput::~AudioOutput() {
    if (device_) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    stop_ = true;
    if (pacer_.joinable())
        pacer_.join();
}

void AudioOutput::start() {
    if (device_)
        SDL_PauseAudioDevice(device_, 0);
    else if (!pacer_.joinable())
        pacer_ = std::thread([this] { pace(); });
}

bool AudioOutput::removed() const {
    return device_ && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

// Hands out one buffer per buffer time, on a clock of absolute deadlines so that no error
// accumulates; a stall of the machine is made up for, up to a second of it.
void AudioOutput::pace() {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds(1'000'000'000LL * frames_ / rate_);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(frames_) * 4);
    auto due = Clock::now();
    while (!stop_) {
        callback_(userdata_, buffer.data(), static_cast<int>(buffer.size()));
        due += period;
        if (Clock::now() - due > std::chrono::seconds(1))
            due = Clock::now();
        std::this_thread::sleep_until(due);
    }
}

} // namespace kj::player
