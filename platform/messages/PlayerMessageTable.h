// The numbers of the player's message table: what the player answers and what every program that
// drives it sends. WM_USER carries the command in lParam, WM_COMMAND the command in wParam.
#pragma once

#include <cstdint>

namespace kj::win::player {

// The class of the player's window, by which every program finds it.
inline constexpr const char* kWindowClass = "Winamp v1.x";

// WM_USER
inline constexpr std::int64_t kClearPlaylist = 101; // empty the playlist
inline constexpr std::int64_t kPlaying = 104;       // reply: one of `state` below
inline constexpr std::int64_t kPosition = 105;      // wParam 0: position in ms, 1: length in s
inline constexpr std::int64_t kWritePlaylist = 120; // write "winamp.m3u"
inline constexpr std::int64_t kSetCurrent = 121;    // entry wParam becomes current
inline constexpr std::int64_t kSetVolume = 122;     // volume wParam, 0..255
inline constexpr std::int64_t kCurrent = 125;       // reply is the current entry
inline constexpr std::int64_t kStreamInfo = 126;    // wParam 0: kHz, 1: kbit/s, 2: channels
inline constexpr std::int64_t kSoundOutput = 900;   // reply 1 real output, 2 silent fallback
// Entry wParam follows the playing song in place of the playlist's next (-1: none handed over);
// reply 1 when taken. A player that does not know it answers 0, and the jukebox starts the song
// itself at the end.
inline constexpr std::int64_t kHandOver = 910;
inline constexpr std::int64_t kHandedOver = 911; // reply: the entry handed over + 1, 0 for none

// The replies to kPlaying.
namespace state {
inline constexpr std::int64_t kStopped = 0;
inline constexpr std::int64_t kPlaying = 1;
inline constexpr std::int64_t kPaused = 3;
} // namespace state

// The replies to kSoundOutput; 0, as for any unknown message, means the player cannot say.
inline constexpr std::int64_t kOutputReal = 1;
inline constexpr std::int64_t kOutputSilent = 2;
// Reply kAddFiles when the player takes batches of paths; a player that does not know the
// question answers 0, and is handed one path per message.
inline constexpr std::int64_t kTakesAddFiles = 1700;

// WM_COPYDATA dwData: the payload is a file to append to the playlist.
inline constexpr std::uint64_t kAddFile = 100;
// WM_COPYDATA dwData: the payload is many files to append, in order, each followed by its NUL
// (messages/PathBatch.h); the reply is the number appended.
inline constexpr std::uint64_t kAddFiles = 1701;

// WM_COMMAND
inline constexpr std::int64_t kPlayCurrent = 100; // the current entry plays
inline constexpr std::int64_t kRepeat = 40022;    // repeat on/off
inline constexpr std::int64_t kPrevious = 40044;  // the previous entry plays
inline constexpr std::int64_t kPlay = 40045;      // play (from the start of the current entry)
inline constexpr std::int64_t kPause = 40046;     // pause/unpause
inline constexpr std::int64_t kStop = 40047;      // stop; play starts the current entry again
inline constexpr std::int64_t kNext = 40048;      // the next entry plays
inline constexpr std::int64_t kVolumeUp = 40058;
inline constexpr std::int64_t kVolumeDown = 40059;
inline constexpr std::int64_t kLast = 40158; // the last entry becomes current

} // namespace kj::win::player
