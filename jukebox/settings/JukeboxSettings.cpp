/*
 * Builds a JukeboxSettings by reading each key from the settings file once, section by section,
 * and converting its text with the settings helpers. A local reader fixes the file and the read
 * capacity. A second one turns the file's own path, which is what an absent key reads as, into
 * empty text for the free-text keys of the phone page. The player folder is read first because the
 * crossfade lookup builds its file path from it. The visualizer speed is read once and converted
 * two ways.
 */
#include "jukebox/settings/JukeboxSettings.h"

#include "jukebox/core/SettingKeys.h"
#include "jukebox/core/Settings.h"

#include <utility>

namespace kj {

JukeboxSettings JukeboxSettings::Read(const std::filesystem::path& settingsPath) {
    using namespace settings;
    // Every key is read with the startup capacity unless a larger one is passed, as for the music
    // folders.
    const auto read = [&](const char* section, const char* key,
                          std::size_t capacity = kStartupCapacity) {
        return ReadSetting(settingsPath, section, key, capacity);
    };
    JukeboxSettings s;

    s.winampPath = read(kMain, kWinampPath);
    // Ensures a trailing slash so a file name can be appended directly: "C:/Winamp" becomes
    // "C:/Winamp/", and empty becomes "/".
    if (s.winampPath.empty() || s.winampPath.back() != '/')
        s.winampPath += '/';
    s.dirs = read(kMain, kDirs, kDirsCapacity);
    // Kept as written beside the switch, since the saved random pool is loaded against this text.
    s.superRandomText = read(kMain, kSuperRandom);
    s.superRandom = SuperRandomFromText(s.superRandomText);
    s.bootProgress = SwitchFromText(read(kMain, kBootProgress));
    s.batchHandOver = SwitchFromText(read(kMain, kBatchHandOver));
    s.preferFullTags = SwitchFromText(read(kMain, kPreferFullTags));
    s.index = SwitchFromText(read(kMain, kIndex));
    s.venue.queue = SwitchFromText(read(kMain, kQueue));
    s.venue.maxQueue = std::size_t(CountFromText(read(kMain, kMaxQueue), venue::kDefaultMaxQueue));
    s.venue.credits = SwitchFromText(read(kMain, kCredits));
    s.venue.songsPerCoin = CountFromText(read(kMain, kSongsPerCoin), venue::kDefaultSongsPerCoin);
    s.venue.fillWithRandom = SwitchFromText(read(kMain, kFillWithRandom));
    s.handOverEarly = SwitchFromText(read(kMain, kHandOverEarly));
    // The player's own file is opened only when early hand-over is on; otherwise the crossfade
    // stays 0.
    if (s.handOverEarly) {
        const std::string crossfade =
            ReadSetting(s.winampPath + kPlayerSettingsFile, kPlayerSection, kCrossfadeSeconds,
                        kStartupCapacity);
        // As the player reads it: a value past its range is none.
        const auto seconds = SecondsFromText(crossfade);
        // No number, or more than kMaxCrossfadeSeconds, gives 0.
        s.playerCrossfadeSeconds = seconds && *seconds <= kMaxCrossfadeSeconds ? *seconds : 0;
    }
    // Stays an empty optional when there is no value, whereas the follow delay below turns that
    // into 0.
    s.cursorSeconds = SecondsFromText(read(kMain, kCursorSeconds));
    s.showTypedNumber = SwitchFromText(read(kMain, kShowTypedNumber));
    s.followDelaySeconds = SecondsFromText(read(kMain, kFollowDelaySeconds)).value_or(0);
    s.elideText = SwitchFromText(read(kMain, kElideText));
    s.letterGridHints = SwitchFromText(read(kMain, kLetterGridHints));
    s.closestMatchFirst = SwitchFromText(read(kMain, kClosestMatchFirst));

    // A text key that is absent reads as the file's own path: no value.
    const auto text = [&](const char* key) {
        std::string value = read(kMain, key);
        // Only the free-text keys get this: a value exactly equal to the settings path counts as
        // no value.
        return value == settingsPath.string() ? std::string() : value;
    };
    constexpr std::int64_t kLastPort = 65535;
    const std::int64_t port = CountFromText(read(kMain, kWebPort), 0);
    // A port above 65535 is no port: 70000 gives 0, rather than 70000 cut to 16 bits (4464).
    s.web.port = port <= kLastPort ? std::uint16_t(port) : 0;
    s.web.bind = text(kWebBind);
    s.web.url = text(kWebUrl);
    // The default passed is the field's current value, so an absent or bad key keeps the struct's
    // 2.
    s.web.guestRequests = CountFromText(read(kMain, kGuestRequests), s.web.guestRequests);
    s.web.guestCredits = CountFromText(read(kMain, kGuestCredits), 0);
    s.web.guestRefillMinutes = CountFromText(read(kMain, kGuestRefillMinutes), 0);
    s.web.adminPin = text(kAdminPin);

    Controls& c = s.controls;
    // Pairs each key name with the field it fills, so the loop below reads all 21 from the
    // controls section the same way; a new command needs both a field and a row here.
    const std::pair<const char*, std::string*> keys[] = {
        {kUiUp, &c.uiUp},          {kUiDown, &c.uiDown},         {kUiLeft, &c.uiLeft},
        {kUiRight, &c.uiRight},    {kUiNextpage, &c.uiNextpage}, {kUiPrevpage, &c.uiPrevpage},
        {kEnterPlay, &c.enter},    {kEscapeCancel, &c.escape},   {kCallButton, &c.callButton},
        {kVolUp, &c.volUp},        {kVolDown, &c.volDown},       {kNextSong, &c.nextSong},
        {kPrevSong, &c.prevSong},  {kVisToggle, &c.visToggle},   {kPause, &c.pause},
        {kShuffleKey, &c.shuffle}, {kRepeat, &c.repeat},         {kCoin, &c.coin},
        {kSearchKey, &c.search},   {kBrowseKey, &c.browse},      {kBackKey, &c.back},
    };
    for (const auto& [key, value] : keys)
        *value = read(kControls, key);

    s.numberOfColors = VisualNumber(read(kVisualizations, kNumberOfColors), kDefaultNumberOfColors);
    // Read once and converted twice: as the visualizer number, and as the 32-bit sweep start.
    const std::string speed = read(kVisualizations, kSpeed);
    s.speed = VisualNumber(speed, kDefaultSpeed);
    s.sweepStart = SweepStartFromText(speed);
    s.adjustmentBuffer =
        VisualNumber(read(kVisualizations, kAdjustmentBuffer), kDefaultAdjustmentBuffer);

    // A text that is no colour gives an empty optional, which leaves the element's own colour in
    // place.
    const auto colour = [&](const char* key) { return ColorFromText(read(kColorsAndFonts, key)); };
    s.cursorColor = colour(kCursorColor);
    s.linesColor = colour(kLinesColor);
    s.songcardColor = colour(kSongcardColor);
    s.nowplayingColor = colour(kNowplayingColor);
    s.statusColor = colour(kStatusColor);
    s.songcardFont = read(kColorsAndFonts, kSongcardFont);
    s.nowplayingFont = read(kColorsAndFonts, kNowplayingFont);
    s.statusFont = read(kColorsAndFonts, kStatusFont);
    return s;
}

} // namespace kj
