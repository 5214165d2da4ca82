#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Fixture helpers for tag tests: a private folder, files with made-up audio and tags, and
// running outside programs.
namespace tagfiles {

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::string file(std::string_view name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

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

// Runs check() in a child process without root's right to read and write any file (as the
// user "nobody" when the test runs as root) and returns its exit code; 99 when the child
// could not drop its rights.
int runUnprivileged(const std::function<int()>& check);

} // namespace tagfiles
