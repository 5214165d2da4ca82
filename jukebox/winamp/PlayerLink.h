// Every exchange of the jukebox with the outside player goes through one PlayerLink: finding or
// starting the player, its message table, its title, the messages posted at the end, and the
// now-playing poll (a plain query in, a plain reply out). The jukebox's rules hold a PlayerLink and
// never the player's window, so a test can put a scripted player in its place.
#pragma once

#include "jukebox/library/PlayerSenders.h"
#include "jukebox/winamp/StatusPoll.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kj::winamp {

class PlayerLink {
public:
    // A poll round with something to show, handed back on the thread that runs the jukebox.
    using PollDone = std::function<void(const PollQuery&, const PollReply&)>;

    virtual ~PlayerLink() = default;

    // Finds the player's window; with none, starts `program` hidden and waits for its window.
    virtual void Connect(const std::string& program) = 0;
    // The player's window, 0 when none was found.
    virtual std::int32_t Window() const = 0;
    // Talks to the player of window `window` from now on.
    virtual void Attach(std::int32_t window) = 0;

    // The player's message table: every command and question the areas send.
    virtual library::PlayerSenders Messages() = 0;
    // The reply to WM_USER `command`, or none when the player did not answer: a reply of 0 is
    // told from none.
    virtual std::optional<std::int64_t> Ask(std::int64_t wParam, std::int64_t command) = 0;
    // The player's title, which tells which song plays; empty when it is gone.
    virtual std::string Title() = 0;
    // Posted and not waited for: a player that does not answer reads them when it runs again.
    virtual void PostWritePlaylist() = 0;
    virtual void PostClose() = 0;
    // Until called again with none, each reply is waited for at most `ms` (the shutdown).
    virtual void LimitWaits(std::optional<int> ms) = 0;
    // Collects a player this link started, once it has ended.
    virtual void Reap() = 0;

    // Where the poll's replies go; set once, before the first round.
    virtual void OnPollReply(PollDone done) = 0;
    // Starts a round of the poll (the query's window is the link's own); a round asked while one
    // is under way is dropped.
    virtual void Poll(PollQuery query) = 0;
    // A round is under way.
    virtual bool Polling() const = 0;
};

} // namespace kj::winamp
