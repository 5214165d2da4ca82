#include "platform/capture/SdlCapture.h"

#include "platform/files/UniqueFd.h"
#include "platform/sdl/AudioStart.h"

#include <SDL.h>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace kj::capture {
namespace {

// The device's callback runs on SDL's audio thread and fills the one queued buffer; the
// window's thread waits for it, or is woken by the event descriptor when it is full.
class SdlCaptureDevice final : public CaptureDevice {
public:
    explicit SdlCaptureDevice(std::shared_ptr<SdlAudio> sdl)
        : sdl_(std::move(sdl)), full_fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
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
        // Queued again at once: a caller woken by the descriptor waits no more for the next one.
        filled_ = 0;
        std::uint64_t wakes = 0;
        [[maybe_unused]] const auto n = ::read(full_fd_.get(), &wakes, sizeof wakes);
        return Wait::Filled;
    }

    void reset() override {
        std::lock_guard lock(mutex_);
        queued_ = false;
        filled_ = 0;
    }

    int readyFd() const override { return full_fd_.get(); }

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
        if (filled_ == kBufferBytes) {
            full_.notify_one();
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto n = ::write(full_fd_.get(), &one, sizeof one);
        }
    }

    std::shared_ptr<SdlAudio> sdl_; // first in, last out: SDL stays up until the device closed
    SDL_AudioDeviceID id_ = 0;
    std::mutex mutex_;
    std::condition_variable full_;
    UniqueFd full_fd_; // an eventfd, readable while a full buffer waits
    Buffer buffer_{};
    std::size_t filled_ = 0;
    bool queued_ = false;
};

} // namespace

std::shared_ptr<SdlAudio> SdlAudio::start() {
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_INCLUDE_MONITORS, "1", SDL_HINT_DEFAULT);
    if (sdl::StartAudio() != 0)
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
