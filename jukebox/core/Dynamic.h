// A member that holds either a number or a text. A text read from the settings file stays as it
// was read, and becomes a number only where it takes part in arithmetic or a comparison.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace kj {

class Dynamic {
public:
    Dynamic() = default; // unset: the number 0
    Dynamic(double number) : value_(number) {}
    Dynamic(std::string text) : value_(std::move(text)) {}
    Dynamic(const char* text) : value_(std::string(text)) {}

    bool isText() const { return std::holds_alternative<std::string>(value_); }
    // The text as held, or a number in the number-to-text form.
    std::string text() const;
    // The number as held, or the text's number; nothing for a text that is no number.
    std::optional<double> number() const;
    double numberOr(double fallback) const { return number().value_or(fallback); }

    bool operator==(const Dynamic&) const = default;

private:
    std::variant<double, std::string> value_ = 0.0;
};

} // namespace kj
