/*
 * Lists device 0 when given, then one entry per SDL capture name. Each SDL entry's open function
 * holds a shared_ptr to SdlAudio, keeping it alive as long as that function exists. Without SDL
 * only device 0 remains.
 */
#include "platform/capture/CaptureDevices.h"

#include "platform/capture/SdlCapture.h"

namespace kj::capture {

CaptureDevices::CaptureDevices(std::optional<DeviceEntry> device0) : sdl_(SdlAudio::start()) {
    if (device0)
        entries_.push_back(std::move(*device0));
    if (!sdl_)
        return;
    for (const std::string& name : sdl_->captureDeviceNames())
        entries_.push_back({name, [sdl = sdl_, name] { return openSdlCapture(sdl, name); }});
}

CaptureDevices::~CaptureDevices() = default;

std::string CaptureDevices::name(int n) const {
    return n >= 0 && n < count() ? entries_[n].name : std::string();
}

std::unique_ptr<CaptureDevice> CaptureDevices::open(int n) const {
    if (n < 0 || n >= count() || !entries_[n].open)
        return nullptr;
    return entries_[n].open();
}

} // namespace kj::capture
