#pragma once
// A real winamp.exe started detached for one test: its own copy of the program in a private
// player folder and its own runtime folder, with SDL's silent driver unless told otherwise.
#include <chrono>
#include <functional>
#include <messages/WindowMessages.h>
#include <string>
#include <sys/types.h>

namespace kj::test {

class PlayerProcess {
public:
    PlayerProcess();  // prepares the folders and points XDG_RUNTIME_DIR at the runtime folder
    ~PlayerProcess(); // kills what is still running, removes the folders

    // From now on the program plays through the machine's sound server (SDL's own choice of
    // driver) instead of SDL's silent driver.
    void useSoundServer() { soundServer_ = true; }

    // Starts the program; with `waitForWindow`, waits until FindWindowA finds it.
    pid_t start(bool waitForWindow = true);
    // The exit status of `pid` once it has ended, or -1 when it still runs after `timeoutMs`.
    static int waitExit(pid_t pid, int timeoutMs);

    win::HWND hwnd() const { return hwnd_; }
    pid_t pid() const { return pid_; }
    const std::string& folder() const { return folder_; }
    const std::string& runtime() const { return runtime_; }
    std::string file(const std::string& name) const { return folder_ + "/" + name; }
    std::string log() const;

    win::LRESULT user(win::WPARAM w, win::LPARAM l) const;
    win::LRESULT command(win::WPARAM id) const;
    win::LRESULT add(const std::string& path, std::uintptr_t dwData = 100) const;
    std::string title() const;

private:
    std::string root_, folder_, runtime_;
    pid_t pid_ = -1;
    win::HWND hwnd_ = 0;
    bool soundServer_ = false;
};

// Polls `done` every 20 ms until it holds or `timeoutMs` passes.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

} // namespace kj::test
