// What "jukebox.ini" sets, read once when the jukebox starts: the player's folder, the music
// folders, the switches, the key map, the venue, the visualizer's numbers and the look. Each
// value is converted as its reader always did; an absent key reads as the settings file's own
// path and converts from that (a path is no number, no colour and no "1").
#pragma once

#include "jukebox/core/SettingValues.h"
#include "jukebox/venue/Venue.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kj {

struct JukeboxSettings {
    // "WinampPath", with "/" appended when it does not end in one.
    std::string winampPath;
    // "Dirs" as written: the music folders, ";" between them; empty: the jukebox is not set up.
    std::string dirs;
    // "SuperRandom" as written, and whether it turns the kept random pool on (only "1" does).
    std::string superRandomText;
    bool superRandom = false;
    bool bootProgress = false;   // "BootProgress"
    bool batchHandOver = false;  // "BatchHandOver"
    bool preferFullTags = false; // "PreferFullTags"
    bool index = false;          // "Index"
    venue::VenueSettings venue;  // "Queue", "MaxQueue", "Credits", "SongsPerCoin", "FillWithRandom"
    // "HandOverEarly": the next song handed to the player before the end; with it, the player's
    // own "CrossfadeSeconds" (from "winamp.ini" in its folder, 0 when absent or no number).
    bool handOverEarly = false;
    double playerCrossfadeSeconds = 0;

    // How a guest chooses. "CursorSeconds": the frame hides that long after the last key, every
    // key starting the count again; none: it hides once, 500 ms after the first key let go.
    std::optional<double> cursorSeconds;
    bool showTypedNumber = false;   // "ShowTypedNumber": the digits after the call key shown
    double followDelaySeconds = 0;  // "FollowDelaySeconds": a song change waits for the keys
    bool elideText = false;         // "ElideText": a caption too long for its card ends in "…"
    bool letterGridHints = false;   // "LetterGridHints": the grid dims letters that find nothing
    bool closestMatchFirst = false; // "ClosestMatchFirst": the shortest matching text first

    // The phone page. Texts are empty when absent.
    struct Web {
        std::uint16_t port = 0;         // "WebPort": 1..65535; 0 (absent, or no port): no page
        std::string bind;               // "WebBind": the address listened on; empty: every one
        std::string url;                // "WebUrl": the address shown; empty: the machine's own
        std::int64_t guestRequests = 2; // "GuestRequests": songs one guest may have waiting
        std::int64_t guestCredits = 0;  // "GuestCredits": a guest's ration; 0: no rations
        std::int64_t guestRefillMinutes = 0; // "GuestRefillMinutes": 0: a ration is never refilled
        std::string adminPin;                // "AdminPin": a secret, never shown; empty: no staff
    } web;

    // Section "controls": each command's key code as written (the key map converts them).
    struct Controls {
        std::string uiUp, uiDown, uiLeft, uiRight, uiNextpage, uiPrevpage;
        std::string enter, escape, callButton;
        std::string volUp, volDown, nextSong, prevSong, visToggle;
        std::string pause, shuffle, repeat, coin;
        std::string search, browse, back;
    } controls;

    // Section "Visualizations": the band's length and sweep; `sweepStart` is "Speed" as the
    // 32-bit start of the sweep.
    double numberOfColors = settings::kDefaultNumberOfColors;
    double speed = settings::kDefaultSpeed;
    std::int32_t sweepStart = static_cast<std::int32_t>(settings::kDefaultSpeed);
    double adjustmentBuffer = settings::kDefaultAdjustmentBuffer;

    // Section "colors and fonts": a colour that is no colour value is none (the element keeps
    // its own); a font is the text as written.
    std::optional<ColorValue> cursorColor, linesColor, songcardColor, nowplayingColor, statusColor;
    std::string songcardFont, nowplayingFont, statusFont;

    // Reads every key above from the settings file `settingsPath`.
    static JukeboxSettings Read(const std::filesystem::path& settingsPath);
};

} // namespace kj
