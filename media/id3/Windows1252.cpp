#include "media/id3/Windows1252.h"

#include <QList>
#include <algorithm>
#include <array>

namespace kj::id3 {
namespace {

// 0x80..0x9F: where Windows-1252 differs from Latin-1. The rest of the bytes are their own
// code points.
constexpr std::array<char16_t, 32> highControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t toUnicode(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? highControls[byte - 0x80] : char16_t(byte);
}

char fromUnicode(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    const auto it = std::ranges::find(highControls, c);
    return it == highControls.end() ? '?' : char(0x80 + (it - highControls.begin()));
}

} // namespace

QString fromWindows1252(std::string_view bytes) {
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    std::ranges::transform(bytes, text.begin(),
                           [](char b) { return QChar(toUnicode(static_cast<unsigned char>(b))); });
    return text;
}

std::string toWindows1252(QStringView text) {
    std::string bytes;
    bytes.reserve(std::size_t(text.size()));
    for (const uint c : text.toUcs4()) // one "?" for a character outside the BMP too
        bytes.push_back(fromUnicode(char32_t(c)));
    return bytes;
}

} // namespace kj::id3
