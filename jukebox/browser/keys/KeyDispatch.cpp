/*
 * Maps a virtual-key code to a command. Escape and call are tested first, then the fixed digit
 * keys, then the other configurable keys in table order. A key bound to several commands runs only
 * the earliest of them.
 */
#include "jukebox/browser/keys/KeyDispatch.h"

#include <utility>

namespace kj::browser {
namespace {

// The top-row digits are codes 48 to 57 and the numeric-pad digits 96 to 105.
constexpr int kRowDigit0 = 48, kPadDigit0 = 96;

std::optional<char> DigitOf(int keyCode) {
    if (keyCode >= kRowDigit0 && keyCode <= kRowDigit0 + 9)
        return char('0' + (keyCode - kRowDigit0));
    if (keyCode >= kPadDigit0 && keyCode <= kPadDigit0 + 9)
        return char('0' + (keyCode - kPadDigit0));
    return std::nullopt;
}

} // namespace

KeyCommand Dispatch(int keyCode, const KeyMap& keys) {
    if (keyCode <= 0) // virtual-key numbers are positive; 0 is a key without one
        return {};
    const auto is = [keyCode](const KeyCode& code) { return code && *code == keyCode; };

    if (is(keys.escape))
        return {Command::Escape};
    if (is(keys.call))
        return {Command::Call};
    // Digits come after escape and call, so a digit key set for either runs that command, but a
    // digit beats every later setting.
    if (const auto digit = DigitOf(keyCode))
        return {Command::Digit, *digit};

    // The pairs hold references into keys; their order decides between commands that share a key.
    const std::pair<const KeyCode&, Command> rest[] = {
        {keys.visToggle, Command::VisToggle}, {keys.shuffle, Command::ShuffleToggle},
        {keys.repeat, Command::RepeatToggle}, {keys.pause, Command::Pause},
        {keys.prevSong, Command::PrevSong},   {keys.nextSong, Command::NextSong},
        {keys.volUp, Command::VolUp},         {keys.volDown, Command::VolDown},
        {keys.enter, Command::Enter},         {keys.up, Command::Up},
        {keys.down, Command::Down},           {keys.prevPage, Command::PrevPage},
        {keys.nextPage, Command::NextPage},   {keys.right, Command::Right},
        {keys.left, Command::Left},           {keys.search, Command::Search},
        {keys.browse, Command::Browse},       {keys.back, Command::Back},
        {keys.coin, Command::Coin},
    };
    for (const auto& [code, command] : rest)
        if (is(code))
            return {command};
    return {};
}

} // namespace kj::browser
