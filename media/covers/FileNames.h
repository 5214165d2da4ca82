// File names as text. Paths are bytes; names on this system are normally UTF-8, but songs copied
// from older systems often carry Windows-1252 names, which are shown through that code page.
#pragma once

#include <QString>
#include <string_view>

namespace kj::media {

// The text of a file name's bytes: UTF-8 when they are valid UTF-8, else Windows-1252.
QString FileNameText(std::string_view bytes);

} // namespace kj::media
