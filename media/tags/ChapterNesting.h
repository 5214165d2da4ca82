// ID3v2 chapter frames (CHAP, CTOC) may hold frames of their own, chapter frames among them, and
// TagLib reads what a chapter frame holds by recursion: a tag nesting chapters thousands deep
// overflows the stack of whoever reads it. This looks at a tag's frames in a loop, before TagLib
// parses them, to tell such a tag apart.
#pragma once

#include <string_view>

namespace kj::tags {

// A chapter frame holding more chapter frames than this (at any depth) makes its tag hostile.
// Real chapters are flat: what a chapter holds is its title, a link, a picture.
constexpr int kMaxNestedChapters = 8;

// Whether the ID3v2 tag with the 10-byte header `header` and the body `body` (the bytes its
// header's size names) is to be treated as absent: one of its chapter frames holds more than
// kMaxNestedChapters chapter frames, or holds them where they cannot be counted (compressed,
// or unsynchronised again inside).
bool ChaptersTooDeep(std::string_view header, std::string_view body);

} // namespace kj::tags
