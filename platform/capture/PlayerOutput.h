#pragma once

// Device 0: what the player plays, from its output monitor.

#include "platform/capture/CaptureDevices.h"
#include "platform/messages/PlayerMessageTable.h"

#include <optional>
#include <string>

namespace kj::capture {

inline constexpr const char* kPlayerOutputName = "Player output";

// The player's output as a capture device, listed only while the player's window of
// `className` answers. Opening subscribes to its monitor; the device is gone with the player.
std::optional<DeviceEntry> playerOutput(const std::string& className = win::player::kWindowClass);

} // namespace kj::capture
