#pragma once

// Real folders for file-system tests: a fresh temporary tree removed afterwards, and a way to
// run a check as a user that permissions really apply to.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kj::test {

class TempTree {
public:
    TempTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kj-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root_ = pattern;
        // Traversable by the unprivileged user of RunUnprivileged.
        ::chmod(root_.c_str(), 0755);
    }
    ~TempTree() {
        std::error_code ignored;
        // Folders made unreadable by a test must be opened again to be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 root_, std::filesystem::directory_options::skip_permission_denied, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                ::chmod(it->path().c_str(), 0755);
        ::chmod(root_.c_str(), 0755);
        std::filesystem::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::string path(std::string_view relative = {}) const {
        return relative.empty() ? root_.string() : (root_ / relative).string();
    }

    // Creates a file (and its folders) under the root.
    std::string file(std::string_view relative, std::string_view contents = "x") const {
        const auto full = root_ / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << contents;
        return full.string();
    }
    std::string folder(std::string_view relative) const {
        std::filesystem::create_directories(root_ / relative);
        return (root_ / relative).string();
    }

private:
    std::filesystem::path root_;
};

// Runs `check` in a child process that permissions apply to: as root (where they do not) the
// child first becomes the user "nobody". True when the check returned true.
inline bool RunUnprivileged(const std::function<bool()>& check) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace kj::test
