#pragma once
// A real winamp.exe started detached for one test: its own copy of the program in a private
// player folder and its own runtime folder, with SDL's silent driver unless told otherwise.
// Every run of that copy ends with the object, whoever started it.
#include "platform/messages/WindowMessages.h"

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kj::test {

class PlayerProcess {
public:
    // Prepares the folders with a copy of `exe` as winamp.exe (the own player, or another program
    // that stands as the player) and points XDG_RUNTIME_DIR at the runtime folder.
    explicit PlayerProcess(const std::string& exe = KJ_WINAMP_EXE);
    ~PlayerProcess(); // kills and reaps every run of its copy, removes the folders
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    // From now on the program plays through the machine's sound server (SDL's own choice of
    // driver) instead of SDL's silent driver.
    void useSoundServer() { soundServer_ = true; }

    // Starts the program; with `waitForWindow`, waits until FindWindowA finds it. pid() names
    // the new run unless an earlier one still runs.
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
    std::vector<pid_t> started_;
    win::HWND hwnd_ = 0;
    bool soundServer_ = false;
};

// The ids of running processes started from `exe`.
std::vector<pid_t> ProcessesOf(const std::string& exe);
// Kills every running process started from `exe` and waits until each has gone; children of
// this process are reaped.
void EndRunsOf(const std::string& exe);

// Polls `done` every 20 ms until it holds or `timeoutMs` passes.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

} // namespace kj::test
