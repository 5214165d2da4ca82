#pragma once
// The real jukebox run as a process, the way a user runs it: its own copy of the program in a
// program folder, a winamp.exe in a private player folder (the jukebox starts it), music made by
// real encoders, and a private runtime folder. Everything started is killed afterwards.
#include "platform/messages/WindowMessages.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace kj::test {

// A 30-second MP3 made by ffmpeg and lame once per build, shared by the test processes.
const std::string& LongSong();

class JukeboxRig {
public:
    JukeboxRig();  // the folders, and XDG_RUNTIME_DIR pointed at the private runtime folder
    ~JukeboxRig(); // kills the jukebox and every player, removes the folders

    std::string program, player, music;
    std::string file(const std::string& name) const { return program + "/" + name; }

    // Puts `exe` in the player folder as its winamp.exe, in place of the own player.
    void usePlayer(const std::string& exe) const;
    // Copies the jukebox into the program folder and writes `ini` as its jukebox.ini.
    void install(const std::string& ini) const;
    // `count` songs named s0.mp3 ... in `folder` (hard links of the long song).
    std::vector<std::string> songs(int count, const std::string& folder) const;

    // From now on the jukebox (and the player it starts) runs as the user "nobody", so that
    // permissions apply to it: the program, player and runtime folders become that user's. The
    // player then answers only to that user (see AsNobody).
    void runAsNobody();

    // Starts the jukebox from its program folder; its standard error goes to log().
    pid_t start();
    pid_t pid() const { return pid_; }
    // The jukebox's exit status (128 + signal when killed), or -1 while it still runs after
    // `timeout`.
    int waitExit(std::chrono::milliseconds timeout);
    std::string log() const;

    // The player's processes (started by the jukebox), and its window.
    std::vector<pid_t> players() const;
    win::HWND window() const { return win::FindWindowA("Winamp v1.x"); }
    win::LRESULT user(win::WPARAM w, win::LPARAM l) const;
    win::LRESULT command(win::WPARAM id) const;
    // Waits until the player plays, the jukebox's boot having started it.
    bool waitPlaying(std::chrono::milliseconds timeout) const;
    // Kills every player and collects it (the test process adopts the players of a jukebox
    // that has died).
    void killPlayers();

private:
    std::string root_, runtime_;
    pid_t pid_ = -1;
    int status_ = -1;
    bool nobody_ = false;
};

// Runs `check` in a child process as the user "nobody"; true when it returned true.
bool AsNobody(const std::function<bool()>& check);

// Polls `done` every 10 ms until it holds or `timeout` passes.
template <class Done>
bool WaitFor(Done done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        ::usleep(10000);
    }
    return true;
}

std::string Slurp(const std::string& path);
void Spill(const std::string& path, const std::string& text);
// Names in `folder` that start with "." (the writers' temporary files are hidden).
std::vector<std::string> HiddenFiles(const std::string& folder);

} // namespace kj::test

namespace kj::test {

// One key of a settings file as a user writes it.
struct IniKey {
    std::string section, key, value;
};

// Every key a user writes into jukebox.ini by hand: the player and music folders, SuperRandom=1,
// the key map, the colours and fonts and the visualizations.
std::vector<IniKey> UserKeys(const std::string& playerFolder, const std::string& dirs);

// The file as a user writes it on Windows: comments, blank lines, CR LF line ends, and
// `stateLines` (the "dont tamper with" section's keys, CR LF ended) between the sections.
std::string UserIni(const std::vector<IniKey>& keys, const std::string& stateLines);

} // namespace kj::test
