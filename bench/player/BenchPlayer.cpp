/*
 * Runs a private copy of winamp.exe for a benchmark and reads its CPU time and memory. The
 * constructor copies the player into a fresh temp folder and forks it with stdio on /dev/null and
 * SDL's dummy audio. It then waits for the player's window, whose handle later receives the close
 * message. The destructor asks the player to close, kills it if it lingers, and removes the
 * folder; cpuSeconds and rssKiB read the child's /proc entries.
 */
#include "bench/player/BenchPlayer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kj::bench {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Output is discarded; true only for exit status 0.
bool Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

BenchPlayer::BenchPlayer() {
    char tmpl[] = "/tmp/kj-bench-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    fs::create_directory(root_ + "/player");
    fs::create_directory(root_ + "/run");
    ::chmod((root_ + "/run").c_str(), 0700);
    fs::copy_file(KJ_WINAMP_EXE, root_ + "/player/winamp.exe");
    ::setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    const std::string exe = root_ + "/player/winamp.exe";
    pid_ = ::fork();
    if (pid_ == 0) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::execl(exe.c_str(), "winamp.exe", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // At most 250 tries of 20 ms, about 5 s.
    for (int i = 0; i < 250 && !hwnd_; ++i) {
        hwnd_ = win::FindWindowA("Winamp v1.x", nullptr);
        if (!hwnd_)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!hwnd_)
        throw std::runtime_error("the player did not start");
}

BenchPlayer::~BenchPlayer() {
    win::PostMessageA(hwnd_, win::WM_CLOSE, 0, 0);
    int status = 0;
    // WNOHANG returns 0 while the child still runs; this waits at most 300 times 10 ms, about 3 s.
    for (int i = 0; i < 300 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Still running after that: SIGKILL, then a blocking wait so the child is reaped.
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
}

double BenchPlayer::cpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string f;
    long utime = 0, stime = 0;
    // Fields 14 and 15 are utime and stime in clock ticks.
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14)
            utime = std::stol(f);
        if (i == 15)
            stime = std::stol(f);
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

long BenchPlayer::rssKiB() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        // The value is in kB; stol skips the leading spaces and stops at " kB". The result is -1
        // when no VmRSS line was read.
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    }
    return -1;
}

} // namespace kj::bench
