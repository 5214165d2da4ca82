// Profile (INI) files: the reader and writer the settings and the library scan rely on.
//
// A line "[name]" opens a section; "key=value" lines inside it give keys. Section and key names
// match without regard to ASCII case and without the blanks around them, the first match wins,
// and a value is the text after the first "=" without the blanks around it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace kj::profile {

// The value of `key` in `section` of `file`, or `fallback` when the file, the section or the key
// is absent. Like a C buffer of `capacity` bytes: at most capacity - 1 bytes come back, and the
// text ends at its first NUL.
std::string ReadString(const std::filesystem::path& file, std::string_view section,
                       std::string_view key, std::string_view fallback, std::size_t capacity);

// Sets `key` of `section` to `value`, creating the file, the section or the key as needed.
// Only the key's line changes (or one line is added); every other byte stays as it was. The new
// file replaces the old one through a temporary file, fsync and rename. Returns false when the
// file could not be written, or when a name or the value would break the line structure
// (a line break or NUL anywhere, "=" in the key, "]" in the section, an empty name).
bool WriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                 std::string_view value);

struct Entry {
    std::string_view key, value;
};

// WriteString for several keys of one section in one replacement of the file: all of them or,
// when any cannot be written, none.
bool WriteStrings(const std::filesystem::path& file, std::string_view section,
                  std::span<const Entry> entries);

} // namespace kj::profile
