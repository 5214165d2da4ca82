#pragma once

// The wave-input devices, numbered from 0: device 0 is the player's output monitor when one is
// given, then SDL's capture devices in SDL's order. Every device records 11025 Hz stereo 8-bit
// (SDL converts what its devices deliver).

#include "platform/capture/CaptureDevice.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kj::capture {

struct DeviceEntry {
    std::string name;
    // Opens and starts the device; nullptr when it does not open.
    std::function<std::unique_ptr<CaptureDevice>()> open;
};

class SdlAudio;

class CaptureDevices {
public:
    // device0: the player's output monitor. SDL's devices are listed once, here.
    explicit CaptureDevices(std::optional<DeviceEntry> device0 = std::nullopt);
    ~CaptureDevices();

    int count() const { return static_cast<int>(entries_.size()); }
    // Empty outside 0..count() - 1.
    std::string name(int n) const;
    // Opens and starts device n; nullptr when it does not open or n is no device.
    std::unique_ptr<CaptureDevice> open(int n) const;

private:
    std::shared_ptr<SdlAudio> sdl_;
    std::vector<DeviceEntry> entries_;
};

} // namespace kj::capture
