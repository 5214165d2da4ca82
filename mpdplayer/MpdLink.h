#pragma once
// The bridge's two connections to MPD: one for commands, answered at once, and one that waits in
// MPD's "idle" for what changes, so the bridge learns of every change without asking again and
// again. Both come and go together; while MPD cannot be reached a timer tries again once a second.
// eventFd() stays the same through it all, so the caller's loop watches one descriptor.
#include "mpdplayer/BridgeSettings.h"
#include "platform/files/UniqueFd.h"

#include <functional>
#include <memory>

struct mpd_connection;

namespace kj::mpd {

class MpdLink {
public:
    explicit MpdLink(BridgeSettings settings);
    ~MpdLink();
    MpdLink(const MpdLink&) = delete;
    MpdLink& operator=(const MpdLink&) = delete;

    // Readable when MPD reported a change or a new try is due; then call takeEvents().
    int eventFd() const { return epoll_.get(); }

    struct Events {
        unsigned idle = 0;  // the `mpd_idle` bits MPD reported
        bool retry = false; // MPD was out of reach and a second has passed
    };
    Events takeEvents();

    bool connected() const { return static_cast<bool>(commands_); }
    // Opens both connections (sending the password when there is one). False when MPD does not
    // answer; the retry timer then runs.
    bool connect();
    // Closes both and starts the retry timer.
    void drop();
    // Called when a connection that worked is lost, before it goes.
    void onLost(std::function<void()> lost) { lost_ = std::move(lost); }

    // The command connection, while connected.
    mpd_connection* get() const { return commands_.get(); }
    // Checks the command just run: true when it worked. A refusal by MPD (ACK) is cleared and
    // gives false; a lost connection drops both and gives false.
    bool check();

    // How long a command may take before MPD counts as unreachable.
    static constexpr unsigned kTimeoutMs = 2000;
    static constexpr int kRetryMs = 1000;

private:
    struct Free {
        void operator()(mpd_connection* c) const;
    };
    using Connection = std::unique_ptr<mpd_connection, Free>;
    Connection open() const;
    void armRetry(bool on);

    BridgeSettings settings_;
    Connection commands_, idle_;
    UniqueFd epoll_, retry_;
    std::function<void()> lost_;
};

} // namespace kj::mpd
