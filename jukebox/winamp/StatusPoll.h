// The now-playing poll's exchanges with the player, made on a thread of their own so that a player
// that is slow to answer, or stopped, never holds up the window. The window asks for a round and
// gets the replies handed back; it decides what they mean.
#pragma once

#include "platform/messages/WindowMessages.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kj::winamp {

// What the window knew when it asked: the replies that can wait are asked for only when these
// say they matter.
struct PollQuery {
    win::HWND hwnd = 0;
    std::string title;          // the title seen last: a different one is a song change
    std::int64_t state = 1;     // the playing state seen last
    std::string elapsed;        // the elapsed time shown
    bool songEnd = false;       // the song's length matters: a random song or a request follows
    bool askSound = false;      // where the sound goes is asked at most once a second
    bool askHandedOver = false; // a song has been handed over to follow the one playing
};

struct PollReply {
    bool answered = false; // false: the window did not answer in time, or has gone
    bool gone = false;     // it did not answer because it has really gone (WindowExists)
    std::int64_t state = 0;
    std::string title;
    std::optional<std::int64_t> current; // the player's current entry, asked on a new title
    std::int64_t positionMs = 0;
    // Asked when the song, the state or the shown second changes: a variable bit rate moves
    // with the music, and three exchanges less per round keep the poll cheap.
    std::optional<std::array<std::int64_t, 3>> format; // kHz, kbit/s, channels
    std::optional<std::int64_t> lengthSeconds;         // asked while songEnd and playing
    std::optional<std::int64_t> soundOutput;           // asked when the query says so
    std::optional<std::int64_t> handedOver; // the entry handed over + 1, 0 for none: when asked
};

// Sends messages together and returns their replies in order; nothing when they went unanswered.
using Exchange =
    std::function<std::optional<std::vector<win::Reply>>(std::span<const win::Message>)>;

// One round of exchanges made through `exchange`; `windowExists` tells an unanswered round of a
// slow player from one of a player that has gone.
PollReply PollRound(const PollQuery& query, const Exchange& exchange,
                    const std::function<bool()>& windowExists);
// One round of exchanges with the window of `query.hwnd`, on the calling thread.
PollReply PollRound(const PollQuery& query);

class StatusPoll {
public:
    // Runs on the poll's thread with the reply of a round that has something to show (the
    // player has gone, or the song, state, shown second or end of song may have changed); hand
    // it to the window's thread. A round with nothing new ends without it.
    using Done = std::function<void(const PollQuery&, const PollReply&)>;

    explicit StatusPoll(Done done);
    // No reply is handed on after this; a round under way ends on its own, in the background.
    ~StatusPoll();
    StatusPoll(const StatusPoll&) = delete;
    StatusPoll& operator=(const StatusPoll&) = delete;

    // Starts a round; a round asked while one is under way is dropped.
    void ask(PollQuery query);
    // A round is under way.
    bool busy() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace kj::winamp
