/*
 * Builds byte strings for tag tests and moves them to and from disk. tagBlock lays out a
 * fixed-width tag record, and audio gives filler bytes in which the record's marker cannot occur.
 * writeFile and readFile copy bytes in binary mode, and run executes a shell command and collects
 * its output and exit code.
 */
#include "tests/support/TagFiles.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace kj::test {

std::string tagBlock(std::string_view title, std::string_view artist, std::string_view album,
                     std::string_view year, std::string_view comment, unsigned char genre) {
    // Cuts s to width and pads it with NULs, so each field is exactly width bytes long whatever
    // its input.
    auto field = [](std::string_view s, std::size_t width) {
        std::string f(s.substr(0, width));
        f.resize(width, '\0');
        return f;
    };
    // 3 + 30 + 30 + 30 + 4 + 30 bytes plus the genre byte makes 128 bytes in every case.
    std::string block = "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) +
                        field(year, 4) + field(comment, 30);
    block.push_back(char(genre));
    return block;
}

std::string audio(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = char(0x80 | (i * 37 % 127)); // high bit set: never the ASCII "TAG"
    return bytes;
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

int run(const std::string& command, std::string* out) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (out)
        *out = text;
    // A popen failure and a command ended by a signal both give -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace kj::test
