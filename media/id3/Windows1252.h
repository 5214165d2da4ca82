#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kj::id3 {

// Tag text is stored as the bytes of the ANSI code page, Windows-1252; it is turned into
// characters only where it is shown. Every byte maps to exactly one character and back
// (the five bytes the code page leaves unassigned map to the control characters of the
// same number), so a round trip never changes a byte.

// The characters of bytes in Windows-1252: 0xE9 is "é", 0xFC "ü", 0x80 "€".
QString fromWindows1252(std::string_view bytes);

// The Windows-1252 bytes of a text; a character the code page lacks becomes "?".
std::string toWindows1252(QStringView text);

} // namespace kj::id3
