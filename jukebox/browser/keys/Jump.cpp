#include "jukebox/browser/keys/Jump.h"

#include <limits>

namespace kj::browser {

Jump JumpFor(std::string_view typed, Position count) {
    if (typed.empty())
        return {};
    // Only digits are ever typed. A number too long for 64 bits is larger than any playlist.
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t number = 0;
    for (const char c : typed) {
        if (c < '0' || c > '9')
            break;
        const int digit = c - '0';
        number = number > (kMax - digit) / 10 ? kMax : number * 10 + digit;
    }
    if (number < count)
        return {Jump::Kind::SetAndPrevious, number};
    return {Jump::Kind::LastEntry, number};
}

Position JumpEntry(const Jump& jump, Position count) {
    switch (jump.kind) {
    case Jump::Kind::None:
        return -1;
    case Jump::Kind::SetAndPrevious:
        return jump.number - 1;
    case Jump::Kind::LastEntry:
        return count - 1;
    }
    return -1;
}

} // namespace kj::browser
