// Which command a pressed key runs. The configurable commands and the fixed digit keys
// are tested in one order, and only the first match runs.
#pragma once

#include <cstdint>
#include <optional>

namespace kj::browser {

enum class Command {
    None, // no command has this key
    Escape,
    Call,
    Digit,
    VisToggle,
    ShuffleToggle,
    RepeatToggle,
    Pause,
    PrevSong,
    NextSong,
    VolUp,
    VolDown,
    Enter,
    Up,
    Down,
    PrevPage,
    NextPage,
    Right,
    Left,
    Coin,   // a coin went in (coin acceptors present themselves as keyboards)
    Search, // the search line opens, or closes
    Browse, // browse by artist opens, or closes
    Back,   // browse goes up one level
};

// The key code of each command as a number; none when the setting is no whole 16-bit number,
// and such a command never runs.
using KeyCode = std::optional<std::int16_t>;

struct KeyMap {
    KeyCode escape, call, visToggle, shuffle, repeat, pause, prevSong, nextSong, volUp, volDown,
        enter, up, down, prevPage, nextPage, right, left;
    KeyCode search, browse, back;
    KeyCode coin; // tested after every other command: a key of theirs keeps its command
};

struct KeyCommand {
    Command command = Command::None;
    char digit = 0; // '0'..'9' for Command::Digit
    bool operator==(const KeyCommand&) const = default;
};

// The command of a pressed key's virtual-key code. A code of 0 or below (a key without a code)
// runs nothing, even when a setting reads 0 or -1.
KeyCommand Dispatch(int keyCode, const KeyMap& keys);

} // namespace kj::browser
