#include "jukebox/browser/keys/VolumeStep.h"

#include <algorithm>

namespace kj::browser {
namespace {

// Steps of 2.55 add up with a rounding error far below this; real volumes differ far more.
constexpr double kSlack = 1e-9;

} // namespace

std::optional<double> VolumeUp(double level) {
    const double next = level + kVolumeStep;
    if (!(next <= kVolumeTop + kSlack))
        return std::nullopt;
    return std::min(next, kVolumeTop);
}

std::optional<double> VolumeDown(double level) {
    const double next = level - kVolumeStep;
    if (!(next >= -kSlack))
        return std::nullopt;
    return std::max(next, 0.0);
}

} // namespace kj::browser
