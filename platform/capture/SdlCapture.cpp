#include "platform/capture/SdlCapture.h"

#include <SDL.h>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace kj::capture {
namespace {

// The device's callback runs on SDL's audio thread and fills the one queued buffer; the
// capture loop waits for it on the window's thread.
class SdlCaptureDevice final : public CaptureDevice {
public:
    explicit SdlCaptureDevice(std::shared_ptr<SdlAudio> sdl) : sdl_(std::move(sdl)) {}
    ~SdlCaptureDevice() override {
        if (id_ != 0)
            SDL_CloseAudioDevice(id_); // returns once the callback can no longer run
    }

    bool open(const std::string& name) {
        SDL_AudioSpec want{};
        want.freq = kSampleRate;
        want.format = AUDIO_U8;
        want.channels = kChannels;
        want.samples = kBufferBytes / kChannels;
        want.callback = &SdlCaptureDevice::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        id_ = SDL_OpenAudioDevice(name.c_str(), 1, &want, &have, 0); // SDL converts to want
        if (id_ == 0)
            return false;
        SDL_PauseAudioDevice(id_, 0);
        return true;
    }

    Wait waitForBuffer(Buffer& into, std::chrono::milliseconds timeout) override {
        // A lost device goes on calling back with silence: its status tells it has gone.
        if (SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED)
            return Wait::Gone;
        std::unique_lock lock(mutex_);
        if (!queued_) {
            queued_ = true;
            filled_ = 0;
        }
        if (!full_.wait_for(lock, timeout, [this] { return filled_ == kBufferBytes; })) {
            lock.unlock(); // SDL's own locks are never taken while ours is held
            return SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED ? Wait::Gone : Wait::TimedOut;
        }
        into = buffer_;
        queued_ = false;
        filled_ = 0;
        return Wait::Filled;
    }

    void reset() override {
        std::lock_guard lock(mutex_);
        queued_ = false;
        filled_ = 0;
    }

private:
    static void SDLCALL callback(void* self, Uint8* stream, int len) {
        static_cast<SdlCaptureDevice*>(self)->receive(stream, static_cast<std::size_t>(len));
    }

    void receive(const Uint8* data, std::size_t len) {
        std::lock_guard lock(mutex_);
        if (!queued_ || filled_ == kBufferBytes)
            return;
        const std::size_t take = std::min(len, kBufferBytes - filled_);
        std::memcpy(buffer_.data() + filled_, data, take);
        filled_ += take;
        if (filled_ == kBufferBytes)
            full_.notify_one();
    }

    std::shared_ptr<SdlAudio> sdl_; // first in, last out: SDL stays up until the device closed
    SDL_AudioDeviceID id_ = 0;
    std::mutex mutex_;
    std::condition_variable full_;
    Buffer buffer_{};
    std::size_t filled_ = 0;
    bool queued_ = false;
};

} // namespace

std::shared_ptr<SdlAudio> SdlAudio::start() {
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_INCLUDE_MONITORS, "1", SDL_HINT_DEFAULT);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    return std::shared_ptr<SdlAudio>(new SdlAudio);
}

SdlAudio::~SdlAudio() {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::vector<std::string> SdlAudio::captureDeviceNames() const {
    std::vector<std::string> names;
    const int n = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        names.emplace_back(name ? name : "");
    }
    return names;
}

std::unique_ptr<CaptureDevice> openSdlCapture(std::shared_ptr<SdlAudio> sdl,
                                              const std::string& name) {
    if (!sdl)
        return nullptr;
    auto device = std::make_unique<SdlCaptureDevice>(std::move(sdl));
    if (!device->open(name))
        return nullptr;
    return device;
}

} // namespace kj::capture
