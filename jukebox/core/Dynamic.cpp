/*
 * Converts the held alternative on demand: text() formats a held number with NumberToText, and
 * number() parses a held text with ParseNumber. The stored form never changes.
 */
#include "jukebox/core/Dynamic.h"

#include "jukebox/core/SettingValues.h"

namespace kj {

std::string Dynamic::text() const {
    if (const auto* text = std::get_if<std::string>(&value_))
        return *text;
    return NumberToText(std::get<double>(value_));
}

std::optional<double> Dynamic::number() const {
    if (const auto* number = std::get_if<double>(&value_))
        return *number;
    return ParseNumber(std::get<std::string>(value_));
}

} // namespace kj
