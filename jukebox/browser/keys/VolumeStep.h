// The volume keys move the volume by one hundredth of the player's scale 0..255.
#pragma once

#include <optional>

namespace kj::browser {

inline constexpr double kVolumeStep = 2.55;
inline constexpr double kVolumeTop = 255;

// The volume one step up or down, or nothing at the end of the scale (a step that would pass 0
// or 255 is not taken). Rounding left over from many steps does not keep the last step from
// reaching either end.
std::optional<double> VolumeUp(double level);
std::optional<double> VolumeDown(double level);

} // namespace kj::browser
