// The conversions of settings texts into numbers, colours, key codes, flags and the volume.
#include "fuzz/FuzzSupport.h"
#include "jukebox/core/SettingValues.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = kj::fuzz::AsText(data, size);

    if (const auto color = kj::ColorFromText(text))
        FUZZ_CHECK(*color <= 16777215u);
    (void)kj::KeyCodeFromText(text);
    (void)kj::ShuffleFromText(text);
    (void)kj::VisnumFromText(text);
    (void)kj::SuperRandomFromText(text);
    (void)kj::SweepStartFromText(text);
    (void)kj::VisualNumber(text, kj::kDefaultSpeed);
    const double volume = kj::VolumeFromText(text);
    FUZZ_CHECK(volume >= 0 && volume <= 255);
    const auto forPlayer = kj::VolumeForPlayer(volume);
    FUZZ_CHECK(forPlayer >= 0 && forPlayer <= 255);

    const double leading = kj::LeadingNumber(text);
    (void)kj::RoundToInt32(leading);
    if (const auto number = kj::ParseNumber(text)) {
        (void)kj::RoundToInt32(*number);
        // A number written back reads as itself, to its 15 digits.
        const std::string written = kj::NumberToText(*number);
        const auto back = kj::ParseNumber(written);
        if (*number == 0 || std::fabs(*number) >= 1e-300) { // subnormals lose digits
            FUZZ_CHECK(back.has_value());
            FUZZ_CHECK(std::fabs(*back - *number) <= 1e-14 * std::fabs(*number));
        }
    }
    return 0;
}
