// Every key of "jukebox.ini" the jukebox reads or writes, with the capacity it is read with and
// the default a value that is absent or no value of its form stands for. Section and key names
// are matched without regard to case; the state keys are written in the case shown.
#pragma once

#include <cstddef>

namespace kj::settings {

// Read capacities: the start-up reads, the restore of the last run, the music folder list.
inline constexpr std::size_t kStartupCapacity = 100;
inline constexpr std::size_t kRestoreCapacity = 300;
inline constexpr std::size_t kDirsCapacity = 50000;

// ---- "Kestrivane" --------------------------------------------------------------------------
inline constexpr const char* kMain = "Kestrivane";
inline constexpr const char* kWinampPath = "WinampPath"; // the player's folder
inline constexpr const char* kDirs = "Dirs";             // music folders, ";" between them
inline constexpr const char* kSuperRandom = "SuperRandom";
inline constexpr const char* kBootProgress = "BootProgress";
inline constexpr const char* kBatchHandOver = "BatchHandOver";
inline constexpr const char* kPreferFullTags = "PreferFullTags";
inline constexpr const char* kIndex = "Index"; // the library's tag index, "library.db"
inline constexpr const char* kQueue = "Queue";
inline constexpr const char* kMaxQueue = "MaxQueue";
inline constexpr const char* kCredits = "Credits";
inline constexpr const char* kSongsPerCoin = "SongsPerCoin";
inline constexpr const char* kFillWithRandom = "FillWithRandom";
// The song that follows (a request or a random song) is handed to the player a few seconds
// before the end, so that it crossfades or plays on without a gap.
inline constexpr const char* kHandOverEarly = "HandOverEarly";
// How a guest chooses: how long the frame stays after the last key, the typed song number on the
// status line, the pause before a song change moves the page, captions ended with "…".
inline constexpr const char* kCursorSeconds = "CursorSeconds";
inline constexpr const char* kShowTypedNumber = "ShowTypedNumber";
inline constexpr const char* kFollowDelaySeconds = "FollowDelaySeconds";
inline constexpr const char* kElideText = "ElideText";
// The letter grid dims the letters that would leave no song found, and its page keys go to the
// results.
inline constexpr const char* kLetterGridHints = "LetterGridHints";
// Within the search's title, artist and album matches, the shortest matching text first.
inline constexpr const char* kClosestMatchFirst = "ClosestMatchFirst";
// The phone page: the port it is served on (none: no page), the address it listens on, the
// address shown for it, each guest's waiting songs and rations, and the staff's pin.
inline constexpr const char* kWebPort = "WebPort";
inline constexpr const char* kWebBind = "WebBind";
inline constexpr const char* kWebUrl = "WebUrl";
inline constexpr const char* kGuestRequests = "GuestRequests";
inline constexpr const char* kGuestCredits = "GuestCredits";
inline constexpr const char* kGuestRefillMinutes = "GuestRefillMinutes";
inline constexpr const char* kAdminPin = "AdminPin";

// ---- "controls": key codes -------------------------------------------------------------------
inline constexpr const char* kControls = "controls";
inline constexpr const char* kUiUp = "uiup";
inline constexpr const char* kUiDown = "uidown";
inline constexpr const char* kUiLeft = "uileft";
inline constexpr const char* kUiRight = "uiright";
inline constexpr const char* kUiNextpage = "uinextpage";
inline constexpr const char* kUiPrevpage = "uiprevpage";
inline constexpr const char* kEnterPlay = "enter/play";
inline constexpr const char* kEscapeCancel = "escape/cancel";
inline constexpr const char* kCallButton = "callbutton";
inline constexpr const char* kVolUp = "volup";
inline constexpr const char* kVolDown = "voldown";
inline constexpr const char* kNextSong = "nextsong";
inline constexpr const char* kPrevSong = "prevsong";
inline constexpr const char* kVisToggle = "vistoggle";
inline constexpr const char* kPause = "pause";
inline constexpr const char* kShuffleKey = "shuffle"; // not the state key "Shuffle"
inline constexpr const char* kRepeat = "repeat";
inline constexpr const char* kCoin = "coin";
inline constexpr const char* kSearchKey = "search"; // opens (and closes) the search line
inline constexpr const char* kBrowseKey = "browse"; // artists, their albums, their songs
inline constexpr const char* kBackKey = "back";     // up one level of browse

// ---- "Visualizations" ------------------------------------------------------------------------
inline constexpr const char* kVisualizations = "Visualizations";
inline constexpr const char* kNumberOfColors = "Number of Colors";
inline constexpr const char* kSpeed = "Speed";
inline constexpr const char* kAdjustmentBuffer = "Adjustment Buffer";
// Defaults for a value that is no number, chosen so that the band length stays inside the
// shipped "colorbands.jpg" (2048 pixels wide) up to 1920 x 1080.
inline constexpr double kDefaultNumberOfColors = 3;
inline constexpr double kDefaultSpeed = 2;
inline constexpr double kDefaultAdjustmentBuffer = 10;

// ---- "colors and fonts" ----------------------------------------------------------------------
inline constexpr const char* kColorsAndFonts = "colors and fonts";
inline constexpr const char* kCursorColor = "cursor color";
inline constexpr const char* kLinesColor = "lines color";
inline constexpr const char* kSongcardFont = "songcard font";
inline constexpr const char* kSongcardColor = "songcard color";
inline constexpr const char* kNowplayingColor = "nowplaying color";
inline constexpr const char* kNowplayingFont = "nowplaying font";
inline constexpr const char* kStatusColor = "status color";
inline constexpr const char* kStatusFont = "status font";

// ---- "dont tamper with": the state of the last run, read at the boot, written at shutdown -----
inline constexpr const char* kState = "dont tamper with";
inline constexpr const char* kVolumeState = "VolumeState";
inline constexpr const char* kLastSong = "LastSong";
inline constexpr const char* kVisNum = "VisNum";
inline constexpr const char* kShuffle = "Shuffle"; // not the "controls" key of the same name

// ---- The player's own settings file, "winamp.ini" in its folder ------------------------------
inline constexpr const char* kPlayerSettingsFile = "winamp.ini";
inline constexpr const char* kPlayerSection = "Winamp";
inline constexpr const char* kExtList = "extlist"; // its extensions, ":" between them
// How long it overlaps songs (0 to 12 s): a song handed over early is handed that much earlier.
inline constexpr const char* kCrossfadeSeconds = "CrossfadeSeconds";
inline constexpr double kMaxCrossfadeSeconds = 12;

} // namespace kj::settings
