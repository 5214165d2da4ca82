#pragma once
// A winamp.exe started for a benchmark in a private player folder and runtime folder.
#include "platform/messages/WindowMessages.h"

#include <string>
#include <sys/types.h>

namespace kj::bench {

class BenchPlayer {
public:
    BenchPlayer();  // starts the player (SDL's silent sink) and waits for its window
    ~BenchPlayer(); // closes it and removes the folders
    win::HWND hwnd() const { return hwnd_; }
    pid_t pid() const { return pid_; }
    const std::string& root() const { return root_; }
    std::string folder() const { return root_ + "/player"; }

    double cpuSeconds() const; // user + system time of the player so far
    long rssKiB() const;       // resident memory of the player now

private:
    std::string root_;
    pid_t pid_ = -1;
    win::HWND hwnd_ = 0;
};

double Now(); // monotonic seconds
// Runs a shell command with its output dropped; false when it fails.
bool Shell(const std::string& command);

} // namespace kj::bench
