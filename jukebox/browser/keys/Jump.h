// Jumping to a typed song number: the numbers are those shown on the cards (entry + 1).
#pragma once

#include "jukebox/library/Position.h"

#include <cstdint>
#include <string_view>

namespace kj::browser {

using library::Position;

struct Jump {
    enum class Kind {
        None,           // nothing typed: no message
        SetAndPrevious, // WM_USER 121 with `number`, then WM_COMMAND 40044
        LastEntry,      // WM_COMMAND 40158, then WM_COMMAND 100
    };
    Kind kind = Kind::None;
    std::int64_t number = 0;
    bool operator==(const Jump&) const = default;
};

// The messages for the typed digits with `count` playlist entries: a number below the count is
// played through the set-position pair, any other (however many digits) plays the last entry.
Jump JumpFor(std::string_view typed, Position count);

// The entry a jump plays in a playlist of `count` entries; -1 for none (nothing typed, or a typed
// 0, which names no song).
Position JumpEntry(const Jump& jump, Position count);

} // namespace kj::browser
