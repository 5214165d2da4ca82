/*
 * Runs a private copy of the player as a detached child for one test and drives it through window
 * messages. The constructor builds a temporary root holding the player folder with the copied
 * program and a 0700 runtime folder, and exports XDG_RUNTIME_DIR so later children inherit it.
 * start forks each run and records its pid, and the destructor ends every recorded run and any
 * other process running that copy before deleting the root. The message helpers use the handle
 * found by the last start that waited for its window, so such a start must come first.
 */
#include "tests/support/PlayerProcess.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kj::test {

PlayerProcess::PlayerProcess(const std::string& exe) {
    char tmpl[] = "/tmp/kj-player-XXXXXX";
    // mkdtemp fills in the XXXXXX of tmpl itself, so the name is copied into root_ while tmpl is
    // still alive.
    root_ = ::mkdtemp(tmpl);
    folder_ = root_ + "/player";
    runtime_ = root_ + "/run";
    fs::create_directory(folder_);
    fs::create_directory(runtime_);
    ::chmod(runtime_.c_str(), 0700);
    // The /proc exe link of each run points at this copy, which is how ProcessesOf and EndRunsOf
    // tell its runs from those of any other copy.
    fs::copy_file(exe, folder_ + "/winamp.exe");
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
}

PlayerProcess::~PlayerProcess() {
    // Runs of this copy may have been started here, restarted by a test or started by the
    // jukebox in a session of their own: each one ends before its folder goes.
    for (const pid_t pid : started_)
        if (waitExit(pid, 0) == -1) {
            ::kill(pid, SIGKILL);
            waitExit(pid, 2000);
        }
    // This catches runs that waitpid cannot reach, such as ones the jukebox started in a session
    // of its own.
    EndRunsOf(folder_ + "/winamp.exe");
    std::error_code ec;
    // The error_code form keeps the destructor from throwing.
    fs::remove_all(root_, ec);
}

pid_t PlayerProcess::start(bool waitForWindow) {
    const std::string exe = folder_ + "/winamp.exe";
    const std::string logFile = root_ + "/player.log";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(log, 2);
        // The child reads the flag as it stood in the parent at fork time.
        if (soundServer_)
            ::unsetenv("SDL_AUDIODRIVER");
        else
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::execl(exe.c_str(), "winamp.exe", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    started_.push_back(pid);
    // kill with signal 0 fails once the earlier run is gone, so a restart while the first run
    // lives leaves pid_ on the first one.
    if (pid_ <= 0 || ::kill(pid_, 0) != 0) // the first run, or the earlier one has been reaped
        pid_ = pid;
    if (waitForWindow) {
        // If no window appears within 5 s, hwnd_ stays 0 and the pid is still returned.
        WaitUntil(
            [&] {
                hwnd_ = win::FindWindowA("Winamp v1.x", nullptr);
                return hwnd_ != 0;
            },
            5000);
    }
    return pid;
}

int PlayerProcess::waitExit(pid_t pid, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0)
            return -2;
        if (std::chrono::steady_clock::now() >= end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string PlayerProcess::log() const {
    return ReadFile(root_ + "/player.log");
}

win::LRESULT PlayerProcess::user(win::WPARAM w, win::LPARAM l) const {
    return win::SendMessageA(hwnd_, win::WM_USER, w, l);
}

win::LRESULT PlayerProcess::command(win::WPARAM id) const {
    return win::SendMessageA(hwnd_, win::WM_COMMAND, id, 0);
}

win::LRESULT PlayerProcess::add(const std::string& path, std::uintptr_t dwData) const {
    win::COPYDATASTRUCT cds;
    cds.dwData = dwData;
    // The size counts the terminating NUL.
    cds.cbData = static_cast<std::uint32_t>(path.size() + 1);
    cds.lpData = path.c_str();
    return win::SendMessageA(hwnd_, win::WM_COPYDATA, 1, reinterpret_cast<win::LPARAM>(&cds));
}

std::string PlayerProcess::title() const {
    const int length = win::GetWindowTextLengthA(hwnd_);
    // One extra char leaves room for the terminator, and the string is then cut to the count
    // actually copied.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(static_cast<std::size_t>(win::GetWindowTextA(hwnd_, text.data(), length + 1)));
    return text;
}

std::vector<pid_t> ProcessesOf(const std::string& exe) {
    std::vector<pid_t> found;
    std::error_code listing;
    for (const auto& entry : fs::directory_iterator("/proc", listing)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code ec;
        // An entry whose link cannot be read gives an empty path, which matches no program.
        if (fs::read_symlink(entry.path() / "exe", ec) == exe)
            found.push_back(std::stoi(name));
    }
    return found;
}

void EndRunsOf(const std::string& exe) {
    const std::vector<pid_t> runs = ProcessesOf(exe);
    // All runs are signalled first so they end together, then each is waited for.
    for (const pid_t pid : runs)
        ::kill(pid, SIGKILL);
    for (const pid_t pid : runs)
        if (::waitpid(pid, nullptr, 0) != pid) // not a child: wait until it has gone
            WaitUntil([&] { return ::kill(pid, 0) != 0; }, 2000);
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // done is checked before the deadline, so a condition that already holds returns true even
    // with a timeout of 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives an empty string.
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace kj::test
