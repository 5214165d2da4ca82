#pragma once

#include <string>
#include <string_view>

// Fixture helpers for tag tests: files with made-up audio and tags, and running outside
// programs.
namespace kj::test {

// A 128-byte tag block: "TAG", the fields NUL-padded to their widths, the genre byte.
std::string tagBlock(std::string_view title, std::string_view artist = {},
                     std::string_view album = {}, std::string_view year = {},
                     std::string_view comment = {}, unsigned char genre = 0);

// n bytes that stand for audio: varied, never containing "TAG".
std::string audio(std::size_t n);

void writeFile(const std::string& path, std::string_view bytes);
std::string readFile(const std::string& path);

// Runs a shell command; returns its exit status, and its standard output through out.
int run(const std::string& command, std::string* out = nullptr);

} // namespace kj::test
