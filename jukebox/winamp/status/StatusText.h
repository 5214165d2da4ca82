// What the now-playing poll shows: the stream format, the elapsed time and the playing state,
// and when it starts the next random song.
#pragma once

#include "platform/messages/PlayerMessageTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kj::status {

// The player's reply to WM_USER 104.
using win::player::state::kPaused;
using win::player::state::kPlaying;
using win::player::state::kStopped;

// "44kHz 128kBits/Sec Stereo" from the replies of WM_USER 126 (kHz, kbit/s, channels); nothing
// unless the channels are 1 (Mono) or 2 (Stereo), so the former text stays.
std::optional<std::string> StreamFormatText(std::int64_t kHz, std::int64_t kbps,
                                            std::int64_t channels);

// Elapsed minutes and seconds: "00:05", "00:50", "1:30", "10:00"; "00:00" before the start and
// for a negative time.
std::string ElapsedText(double seconds);

// The random next song is due: the song has begun, shuffle is on, and less than 0.2 s is left
// of its `lengthSeconds`.
bool EndOfSong(double seconds, std::int64_t lengthSeconds, bool shuffle);

// With "HandOverEarly" the song that follows is handed to the player while from 4 s to 2 s are
// left before its crossfade would begin: late enough that a request chosen meanwhile still plays
// next, early enough that the player opens it before the fade, however late the poll.
enum class HandOverMoment {
    Early, // more is left: not yet
    Now,
    Late, // too little is left: the song is started at the end instead
};
HandOverMoment HandOverMomentAt(double seconds, std::int64_t lengthSeconds,
                                double crossfadeSeconds);

// The note that the playing state changed from `before` to `now`, for a status line that shows
// `shown`: "Paused" or "Stopped" when playing halts, the empty text when it resumes and the line
// still shows such a note. Nothing when the line is to stay as it is.
std::optional<std::string> PlayStateNote(std::int64_t before, std::int64_t now,
                                         std::string_view shown);

// The player's reply to the sound-output query: sound goes to a real output, or to a silent
// stand-in (0: the player cannot say).
enum SoundOutput : std::int64_t { kRealOutput = 1, kSilentOutput = 2 };

// The note for the sound-output reply `output`, for a status line that shows `shown`: "No sound
// output" while the sound goes nowhere audible and the line is free (any other message keeps
// the line; the note comes back once it is gone); the empty text once the sound is back and
// the line still shows the note. Nothing when the line is to stay as it is.
std::optional<std::string> SoundOutputNote(std::int64_t output, std::string_view shown);

} // namespace kj::status
