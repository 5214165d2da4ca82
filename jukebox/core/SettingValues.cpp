/*
 * Parses setting texts by hand around std::from_chars. NumberLength finds how far an unsigned
 * number reaches, ScanNumber adds the sign and converts, and ParseNumber requires the whole
 * trimmed text to be that number, while LeadingNumber accepts trailing text. The typed converters
 * add ranges and fallbacks on top of those two.
 */
#include "jukebox/core/SettingValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kj {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the unsigned decimal number (digits, fraction, exponent) at the start of `s`.
std::size_t NumberLength(std::string_view s) {
    std::size_t i = 0, digits = 0;
    while (i < s.size() && IsDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i]))
            ++i, ++digits;
    }
    // A lone "." or an empty text has no digit and is no number, and so is ".e5".
    if (digits == 0)
        return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        // An "e" without digits after it is not part of the number: "5e" scans as length 1, which
        // ParseNumber then refuses.
        if (j < s.size() && IsDigit(s[j])) {
            while (j < s.size() && IsDigit(s[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

// The signed number at the start of `s` and how many characters it takes.
struct Scanned {
    double value;
    std::size_t length;
};

std::optional<Scanned> ScanNumber(std::string_view s) {
    bool negative = false;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    const std::size_t length = NumberLength(s.substr(i));
    if (length == 0)
        return std::nullopt;
    double value = 0;
    const char* begin = s.data() + i;
    const auto [end, ec] = std::from_chars(begin, begin + length, value);
    // An out-of-range value such as "1e999" makes from_chars fail, so it is no number rather than
    // infinity.
    if (ec != std::errc() || end != begin + length)
        return std::nullopt;
    return Scanned{negative ? -value : value, i + length};
}

} // namespace

std::optional<double> ParseNumber(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    const auto scanned = ScanNumber(text);
    // For trailing text such as "12abc" the scanned length is shorter than the text, so it is no
    // number.
    if (!scanned || scanned->length != text.size())
        return std::nullopt;
    return scanned->value;
}

double LeadingNumber(std::string_view text) {
    std::string packed;
    // Blanks and line breaks are dropped everywhere, not only at the start, so "1 2" reads as 12.
    std::copy_if(text.begin(), text.end(), std::back_inserter(packed),
                 [](char c) { return !IsBlank(c) && c != '\n' && c != '\r'; });
    const auto scanned = ScanNumber(packed);
    return scanned ? scanned->value : 0.0;
}

std::optional<std::int32_t> RoundToInt32(double value) {
    const double rounded = std::nearbyint(value); // the default rounding mode: halves to even
    // NaN fails both comparisons, so the negated test refuses it along with out-of-range values.
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

std::string NumberToText(double value) {
    // Zero returns here, so -0.0 prints as "0".
    if (value == 0)
        return "0"; // no "-0"
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    return buffer;
}

std::optional<ColorValue> ColorFromText(std::string_view text) {
    const auto number = ParseNumber(text);
    if (!number)
        return std::nullopt;
    const auto whole = RoundToInt32(*number);
    // E.g. "255.6" rounds to 256 and passes, while "16777215.5" rounds to the even 16777216 and is
    // refused.
    if (!whole || *whole < 0 || *whole > 0xFFFFFF)
        return std::nullopt;
    return static_cast<ColorValue>(*whole);
}

std::optional<std::int16_t> KeyCodeFromText(std::string_view text) {
    const auto number = ParseNumber(text);
    // Unlike a colour, a key code with a fraction is refused rather than rounded.
    if (!number || *number != std::floor(*number) ||
        *number < std::numeric_limits<std::int16_t>::min() ||
        *number > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(*number);
}

bool ShuffleFromText(std::string_view text) {
    return LeadingNumber(text) != 0;
}

std::int16_t VisnumFromText(std::string_view text) {
    // The floor comes before the range test, so "-0.5" gives -1.
    const double mode = std::floor(LeadingNumber(text));
    if (mode < std::numeric_limits<std::int16_t>::min() ||
        mode > std::numeric_limits<std::int16_t>::max())
        return 0;
    return static_cast<std::int16_t>(mode);
}

bool SuperRandomFromText(std::string_view text) {
    return text == "1";
}

bool SwitchFromText(std::string_view text) {
    return text == "1";
}

std::int64_t CountFromText(std::string_view text, std::int64_t fallback) {
    const auto number = ParseNumber(text);
    // Up to a billion: as many as any venue needs, far from any overflow.
    constexpr double kMost = 1e9;
    // Comparing with the floor refuses fractions; e.g. "2.5" gives `fallback`.
    if (!number || *number != std::floor(*number) || *number < 1 || *number > kMost)
        return fallback;
    return static_cast<std::int64_t>(*number);
}

double VolumeFromText(std::string_view text) {
    const auto number = ParseNumber(text);
    // E.g. "300" gives 255, "-4" gives 0 and "loud" gives 255.
    return number ? std::clamp(*number, 0.0, 255.0) : 255.0;
}

std::int32_t VolumeForPlayer(double volume) {
    // std::clamp passes NaN through and rounding refuses it, so the value_or gives 255.
    return RoundToInt32(std::clamp(volume, 0.0, 255.0)).value_or(255);
}

double VisualNumber(std::string_view text, double fallback) {
    return ParseNumber(text).value_or(fallback);
}

std::int32_t SweepStartFromText(std::string_view text) {
    const auto number = ParseNumber(text);
    const auto whole = number ? RoundToInt32(*number) : std::nullopt;
    return whole.value_or(static_cast<std::int32_t>(kDefaultSpeed));
}

std::optional<double> SecondsFromText(std::string_view text) {
    constexpr double kDay = 24 * 60 * 60;
    const auto seconds = ParseNumber(text);
    // Both ends count: 0 and 86400 pass, and 86400.5 does not.
    if (!seconds || !(*seconds >= 0 && *seconds <= kDay))
        return std::nullopt;
    return seconds;
}

} // namespace kj
