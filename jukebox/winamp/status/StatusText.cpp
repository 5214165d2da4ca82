/*
 * Turns the poll's numbers into status text and timing choices, with no state of its own. The
 * state and sound notes are compared with the text the line shows, so a note is cleared only while
 * the line still shows it.
 */
#include "jukebox/winamp/status/StatusText.h"

#include <algorithm>
#include <cmath>

namespace kj::status {
namespace {

constexpr std::string_view kPausedNote = "Paused", kStoppedNote = "Stopped",
                           kNoSoundNote = "No sound output";

std::optional<std::string_view> NoteFor(std::int64_t state) {
    if (state == kPaused)
        return kPausedNote;
    if (state == kStopped)
        return kStoppedNote;
    return std::nullopt;
}

} // namespace

std::optional<std::string> StreamFormatText(std::int64_t kHz, std::int64_t kbps,
                                            std::int64_t channels) {
    if (channels != 1 && channels != 2)
        return std::nullopt;
    return std::to_string(kHz) + "kHz " + std::to_string(kbps) + "kBits/Sec " +
           (channels == 1 ? "Mono" : "Stereo");
}

std::string ElapsedText(double seconds) {
    if (!(seconds > 0))
        return "00:00";
    // Minutes and two digits of seconds written as one number, then split before the last two
    // digits: 90 s is 130, shown 1:30.
    const auto whole = static_cast<std::int64_t>(std::floor(std::min(seconds, 9.0e15)));
    // 605 s gives 1005, shown 10:05; 5 s gives 5, shown 00:05; 60 s gives 100, shown 1:00. The cap
    // keeps the cast within int64.
    const std::string d = std::to_string(whole / 60 * 100 + whole % 60);
    if (d.size() > 2)
        return d.substr(0, d.size() - 2) + ":" + d.substr(d.size() - 2);
    if (d.size() == 1)
        return "00:0" + d;
    return "00:" + d;
}

bool EndOfSong(double seconds, std::int64_t lengthSeconds, bool shuffle) {
    // Length 200 at 199.85 s leaves 0.15 s, so the song is due.
    return seconds > 0 && shuffle && static_cast<double>(lengthSeconds) - seconds < 0.2;
}

HandOverMoment HandOverMomentAt(double seconds, std::int64_t lengthSeconds,
                                double crossfadeSeconds) {
    constexpr double kFirst = 4, kLast = 2; // seconds before the fade
    // Length 240, crossfade 5: at 230 s 5 s are left (Early), at 232 s 3 (Now), at 234 s 1 (Late);
    // exactly 4 or 2 left is Now.
    const double left = static_cast<double>(lengthSeconds) - seconds - crossfadeSeconds;
    if (left > kFirst)
        return HandOverMoment::Early;
    return left >= kLast ? HandOverMoment::Now : HandOverMoment::Late;
}

std::optional<std::string> PlayStateNote(std::int64_t before, std::int64_t now,
                                         std::string_view shown) {
    if (now == before)
        return std::nullopt;
    if (const auto note = NoteFor(now))
        return std::string(*note);
    // Resuming clears only the two state notes; any other text stays.
    if (now == kPlaying && (shown == kPausedNote || shown == kStoppedNote))
        return std::string();
    return std::nullopt;
}

std::optional<std::string> SoundOutputNote(std::int64_t output, std::string_view shown) {
    if (output == kSilentOutput && shown.empty())
        return std::string(kNoSoundNote);
    // A reply of 0 counts as not silent, so it clears the note too.
    if (output != kSilentOutput && shown == kNoSoundNote)
        return std::string();
    return std::nullopt;
}

} // namespace kj::status
