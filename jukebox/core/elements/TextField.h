// A text field that is never shown. Like a text box of the platform, it keeps only the text
// before a NUL character.
#pragma once

#include <string>
#include <string_view>

namespace kj {

class TextField {
public:
    explicit TextField(std::string_view text = {}) { setText(text); }
    const std::string& text() const { return text_; }
    void setText(std::string_view text) { text_ = std::string(text.substr(0, text.find('\0'))); }

private:
    std::string text_;
};

} // namespace kj
