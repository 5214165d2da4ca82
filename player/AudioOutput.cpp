/*
 * Opens the sound output and runs it: Open tries the PulseAudio client, then an SDL device, and a
 * Silent kind opens neither and paces itself on a thread. Both the SDL callback and the pacer pull
 * sound from SoundSource::fill, only after start(). Volume, pause, flush, kick and latency reach
 * only the PulseAudio output.
 */
#include "player/AudioOutput.h"

#include "platform/sdl/AudioStart.h"

#include <SDL.h>
#include <chrono>
#include <cstdlib>
#include <pthread.h>
#include <string>

namespace kj::player {

namespace {
// The server's own library serves unless another SDL driver is asked for by name.
bool UsePulse() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const std::string name = driver ? driver : "";
    // An unset or empty SDL_AUDIODRIVER also means PulseAudio.
    return name.empty() || name == "pulseaudio" || name == "pulse";
}
} // namespace

std::unique_ptr<AudioOutput> AudioOutput::Open(Kind kind, const Options& options,
                                               SoundSource& source, std::string* error) {
    std::unique_ptr<AudioOutput> out(new AudioOutput);
    out->rate_ = options.rate;
    out->frames_ = options.frames;
    out->source_ = &source;
    if (kind == Kind::Silent) {
        out->driver_ = "silent";
        return out;
    }
    std::string why;
    if (UsePulse()) {
        out->pulse_ = PulseOutput::Open(options.rate, options.serverFrames, source, options.volume,
                                        options.paused, &why);
        if (out->pulse_) {
            out->driver_ = "PulseAudio";
            return out;
        }
        // The PulseAudio reason is kept, so a later SDL failure reads "<PulseAudio reason>; <SDL
        // reason>".
        why += "; ";
    }
    auto fail = [&](const std::string& reason) -> std::unique_ptr<AudioOutput> {
        if (error)
            *error = why + reason;
        return nullptr;
    };
    if (sdl::StartAudio() != 0)
        return fail(SDL_GetError());
    const char* name = SDL_GetCurrentAudioDriver();
    out->driver_ = name ? name : "";
    if (out->driver_ == "dummy") {
        // The audio subsystem is shut so no SDL driver stays running, leaving a later try free to
        // start a real one.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail("SDL_AUDIODRIVER names SDL's silent driver");
    }
    SDL_AudioSpec want{};
    want.freq = options.rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // SDL counts these samples per channel, so this is frames: 4096 asks for 4096 stereo frames.
    want.samples = static_cast<Uint16>(options.frames);
    want.callback = &SdlCallback;
    want.userdata = out.get();
    SDL_AudioSpec have{};
    // With no changes allowed, SDL converts to exactly the wanted format, so the callback always
    // writes 16-bit stereo.
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0); // opens paused
    if (!out->device_) {
        const std::string reason = out->driver_ + ": " + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(reason);
    }
    return out;
}

AudioOutput::~AudioOutput() {
    // The outputs are stopped before the pacer; only one of them exists in any object.
    pulse_.reset();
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
    else if (!pulse_ && !pacer_.joinable())
        pacer_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "silent output");
            pace();
        });
}

bool AudioOutput::removed() const {
    if (pulse_)
        return pulse_->lost();
    return device_ && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

void AudioOutput::setVolume(float volume) {
    if (pulse_)
        pulse_->setVolume(volume);
}

void AudioOutput::setPaused(bool paused) {
    if (pulse_)
        pulse_->setPaused(paused);
}

void AudioOutput::flush() {
    if (pulse_)
        pulse_->flush();
}

void AudioOutput::kick() {
    if (pulse_)
        pulse_->kick();
}

std::optional<std::int64_t> AudioOutput::latencyFrames() const {
    return pulse_ ? pulse_->latencyFrames() : std::nullopt;
}

void AudioOutput::SdlCallback(void* self, std::uint8_t* stream, int len) {
    // `len` is in bytes, 4 per stereo frame: 16384 bytes are 4096 frames.
    static_cast<AudioOutput*>(self)->source_->fill(reinterpret_cast<std::int16_t*>(stream),
                                                   static_cast<std::size_t>(len) / 4, true);
}

// Hands out one buffer per buffer time, on a clock of absolute deadlines so that no error
// accumulates; a stall of the machine is made up for, up to a second of it.
void AudioOutput::pace() {
    using Clock = std::chrono::steady_clock;
    // The multiplication comes first so nothing is lost to integer division: 4096 frames at 44100
    // Hz give 92879818 ns, about 92.9 ms.
    const auto period = std::chrono::nanoseconds(1'000'000'000LL * frames_ / rate_);
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(frames_) * 2);
    auto due = Clock::now();
    while (!stop_) {
        source_->fill(buffer.data(), static_cast<std::size_t>(frames_), true);
        due += period;
        // Behind by at most a second, sleep_until returns at once and buffers follow back to back
        // until the deadlines catch up; further behind, the clock restarts from now.
        if (Clock::now() - due > std::chrono::seconds(1))
            due = Clock::now();
        std::this_thread::sleep_until(due);
    }
}

} // namespace kj::player
