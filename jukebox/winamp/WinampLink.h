// The jukebox's link to the outside player: the one way messages reach it, and
// starting it when it is not running.
#pragma once

#include "jukebox/library/PlayerSenders.h"
#include "platform/messages/WindowMessages.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace kj::winamp {

// The player's message table sent to `hwnd` with synchronous sends. Every area sends through
// this; a window that is gone (or 0) takes nothing and replies 0.
library::PlayerSenders MessagesTo(win::HWND hwnd);

// The reply of WM_USER `command` with `wParam`, or nothing when no reply came (the window is gone
// or did not answer in time): unlike MessagesTo, a reply of 0 is told from none.
std::optional<std::int64_t> AskUser(win::HWND hwnd, std::int64_t wParam, std::int64_t command);

// Posts WM_CLOSE with wParam 0 and does not wait: the player writes its playlist and ends.
void PostClose(win::HWND hwnd);

// Posts WM_USER 120 (write the playlist) and does not wait: for a player that is not answering,
// which reads it when it runs again.
void PostWritePlaylist(win::HWND hwnd);

// Starts `program` the way a hidden player is started: detached in a session of its own, its
// standard streams on /dev/null, no descriptor of ours inherited, not waited for. Its process id,
// or -1 when it could not be started.
pid_t StartHidden(const std::string& program);

// Looks for the player's window every 20 ms until it answers or `timeout` has passed; gives up at
// once when the started process `pid` (if > 0) has ended, and then sets `pid` to -1. The window,
// or 0.
win::HWND WaitForWindow(pid_t& pid, std::chrono::milliseconds timeout);

// Collects the started process `pid` if it has ended, so it does not linger as a zombie; `pid`
// becomes -1 then.
void ReapIfEnded(pid_t& pid);

} // namespace kj::winamp
