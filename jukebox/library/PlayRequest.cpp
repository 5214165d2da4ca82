/*
 * Builds and sends the two player messages that play one playlist entry; PlayEntry passes the
 * entry as pageStart with card 0, and routes WM_USER to send.user and the rest to send.command.
 */
#include "jukebox/library/PlayRequest.h"

namespace kj::library {

std::array<PlayerMessage, 2> PlayMessages(Position pageStart, int card, Position count) {
    const Position n = pageStart + card + 1;
    // With count 20, entry 19 gives n = 20, which is the end, so the end pair is used.
    if (n != count)
        return {{{win::WM_USER, win::WPARAM(n), win::player::kSetCurrent},
                 {win::WM_COMMAND, win::player::kPrevious, 0}}};
    return {{{win::WM_COMMAND, win::player::kLast, 0},
             {win::WM_COMMAND, win::player::kPlayCurrent, 0}}};
}

void PlayEntry(const PlayerSenders& send, Position entry, Position count) {
    for (const PlayerMessage& m : PlayMessages(entry, 0, count)) {
        if (m.msg == win::WM_USER)
            send.user(std::int64_t(m.wParam), std::int64_t(m.lParam));
        else
            send.command(std::int64_t(m.wParam));
    }
}

} // namespace kj::library
