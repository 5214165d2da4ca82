#pragma once
// A private D-Bus session bus for one test (dbus-daemon --session --nofork) and a way to run the
// command-line remotes against it. The bus ends with the object.
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kj::test {

class SessionBus {
public:
    // Starts the bus and points DBUS_SESSION_BUS_ADDRESS of this process (and so of the programs
    // it starts) at it.
    SessionBus() {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(out[1], 1);
            ::dup2(null, 2);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--print-address", "--nofork",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The address is its first line, written once the bus takes connections.
        pollfd p{out[0], POLLIN, 0};
        std::array<char, 512> buffer{};
        std::size_t used = 0;
        while (address_.empty() && ::poll(&p, 1, 5000) == 1) {
            const ssize_t n = ::read(out[0], buffer.data() + used, buffer.size() - 1 - used);
            if (n <= 0)
                break;
            used += static_cast<std::size_t>(n);
            if (const std::string text(buffer.data(), used); text.find('\n') != std::string::npos)
                address_ = text.substr(0, text.find('\n'));
        }
        ::close(out[0]);
        if (!address_.empty())
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~SessionBus() {
        stop();
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& address() const { return address_; }
    bool running() const { return !address_.empty() && pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Ends the bus now (its clients see it go away).
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string address_;
};

// Runs the shell command `command` (fixed text of a test), ended after `seconds`, and gives its
// standard output without the final line break.
inline std::string Output(const std::string& command, int seconds = 10) {
    std::string text;
    const std::string line = "timeout " + std::to_string(seconds) + " " + command + " 2>/dev/null";
    if (FILE* f = ::popen(line.c_str(), "r")) {
        std::array<char, 4096> chunk;
        while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), f))
            text.append(chunk.data(), n);
        ::pclose(f);
    }
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace kj::test
