#pragma once

// SDL2's capture devices behind CaptureDevice.

#include "platform/capture/CaptureDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace kj::capture {

// SDL's audio subsystem, initialised while any holder lives. Monitors of output devices are
// listed as capture devices too: what the speakers play is what a visualizer wants to see.
class SdlAudio {
public:
    // nullptr when SDL has no working audio driver.
    static std::shared_ptr<SdlAudio> start();
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    std::vector<std::string> captureDeviceNames() const;

private:
    SdlAudio() = default;
};

// Opens SDL's capture device of that name for 11025 Hz stereo unsigned 8-bit in 512-byte
// buffers and starts it; nullptr when it does not open.
std::unique_ptr<CaptureDevice> openSdlCapture(std::shared_ptr<SdlAudio> sdl,
                                              const std::string& name);

} // namespace kj::capture
