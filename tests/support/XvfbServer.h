#pragma once

// A private X server for tests that send real key and mouse input with xdotool.

#include <cstdlib>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kj::test {

// A private Xvfb display, stopped when the object goes; `screen` is WIDTHxHEIGHTxDEPTH.
class XvfbServer {
public:
    explicit XvfbServer(const std::string& screen = "800x600x24") {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                     screen.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // Xvfb writes the display number it took, then a newline, once it accepts clients.
        std::string number;
        char c = 0;
        while (m_pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        ::close(fds[0]);
        if (c == '\n' && !number.empty())
            m_display = ":" + number;
    }
    ~XvfbServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return m_display; } // empty when it did not start

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// Runs xdotool with the given arguments on $DISPLAY; its exit status.
inline int xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
}

} // namespace kj::test
