// Every key of "jukebox.ini" read once, on real files: as a user may write it, and absent.
#include "jukebox/settings/JukeboxSettings.h"

#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

using namespace kj;
using kj::test::TempTree;

// Section names match regardless of case, as "[KESTRIVANE]" shows, and values are trimmed. Each
// key is converted its own way: WinampPath gains a trailing "/", switches turn on only for "1",
// and values that are not numbers fall back to defaults.
TEST(JukeboxSettings, ReadsEveryKeyWithItsReadersConversion) {
    TempTree t;
    // The key name shuffle appears both in [controls] and in another section, and each is read
    // from its own section.
    const std::string ini = t.file("jukebox.ini", "[KESTRIVANE]\n"
                                                  "WinampPath = /opt/player \n"
                                                  "Dirs=/music;/more\n"
                                                  "SuperRandom= 1 \n"
                                                  "BootProgress=1\n"
                                                  "BatchHandOver=yes\n"
                                                  "PreferFullTags=1\n"
                                                  "Queue=1\n"
                                                  "MaxQueue=0\n"
                                                  "Credits=1\n"
                                                  "SongsPerCoin=3\n"
                                                  "FillWithRandom=1\n"
                                                  "[controls]\n"
                                                  "uiup=38\n"
                                                  "enter/play=13\n"
                                                  "escape/cancel=\n"
                                                  "shuffle=83\n"
                                                  "coin=75\n"
                                                  "[Visualizations]\n"
                                                  "Number of Colors=4\n"
                                                  "Speed=2.5\n"
                                                  "Adjustment Buffer=lots\n"
                                                  "[colors and fonts]\n"
                                                  "cursor color=255\n"
                                                  "lines color=red\n"
                                                  "songcard font=DejaVu Sans\n"
                                                  "status color=16777216\n"
                                                  "[dont tamper with]\n"
                                                  "shuffle=1\n");
    const JukeboxSettings s = JukeboxSettings::Read(ini);
    EXPECT_EQ(s.winampPath, "/opt/player/");
    EXPECT_EQ(s.dirs, "/music;/more");
    EXPECT_EQ(s.superRandomText, "1");
    EXPECT_TRUE(s.superRandom);
    EXPECT_TRUE(s.bootProgress);
    EXPECT_FALSE(s.batchHandOver) << "only \"1\" turns a switch on";
    EXPECT_TRUE(s.preferFullTags);
    EXPECT_TRUE(s.venue.queue);
    EXPECT_EQ(s.venue.maxQueue, venue::kDefaultMaxQueue) << "a count is at least 1";
    EXPECT_TRUE(s.venue.credits);
    EXPECT_EQ(s.venue.songsPerCoin, 3);
    EXPECT_TRUE(s.venue.fillWithRandom);

    EXPECT_EQ(s.controls.uiUp, "38");
    EXPECT_EQ(s.controls.enter, "13");
    EXPECT_EQ(s.controls.escape, "") << "an empty key leaves the command without a key";
    EXPECT_EQ(s.controls.shuffle, "83") << "the key, not the state of the same name";
    EXPECT_EQ(s.controls.coin, "75");
    EXPECT_EQ(s.controls.uiDown, ini) << "an absent key reads as the file's path";

    EXPECT_EQ(s.numberOfColors, 4);
    EXPECT_EQ(s.speed, 2.5);
    // Speed 2.5 also sets sweepStart, and "lots" is not a number, so the buffer keeps its default.
    EXPECT_EQ(s.sweepStart, 2) << "2.5 rounds to the even 2";
    EXPECT_EQ(s.adjustmentBuffer, settings::kDefaultAdjustmentBuffer);

    EXPECT_EQ(s.cursorColor, ColorValue(255));
    // "red" is not a number, so no colour is set.
    EXPECT_EQ(s.linesColor, std::nullopt);
    EXPECT_EQ(s.statusColor, std::nullopt) << "past white is no colour";
    EXPECT_EQ(s.songcardFont, "DejaVu Sans");
    EXPECT_EQ(s.nowplayingFont, ini) << "the path is taken as the font name";
}

// No file (or an empty one): every key reads as the file's own path, which is no number, no
// colour and no "1"; the player's folder is that path with "/" after it, which holds no player.
TEST(JukeboxSettings, WithoutAFileEveryKeyTakesItsDefault) {
    TempTree t;
    // A missing file and an empty one are both checked, and each must give the same defaults.
    for (const bool exists : {false, true}) {
        const std::string ini = exists ? t.file("jukebox.ini", "") : t.path("jukebox.ini");
        const JukeboxSettings s = JukeboxSettings::Read(ini);
        // WinampPath still gains its "/" after the path that stands in for the absent key.
        EXPECT_EQ(s.winampPath, ini + "/");
        EXPECT_EQ(s.dirs, ini) << "an absent key is not an empty one";
        EXPECT_FALSE(s.superRandom || s.bootProgress || s.batchHandOver || s.preferFullTags);
        EXPECT_FALSE(s.venue.queue || s.venue.credits || s.venue.fillWithRandom);
        EXPECT_EQ(s.venue.maxQueue, venue::kDefaultMaxQueue);
        EXPECT_EQ(s.venue.songsPerCoin, venue::kDefaultSongsPerCoin);
        EXPECT_EQ(s.controls.coin, ini);
        EXPECT_EQ(s.numberOfColors, settings::kDefaultNumberOfColors);
        EXPECT_EQ(s.speed, settings::kDefaultSpeed);
        // With no Speed set, sweepStart is the default speed converted to a 32-bit integer.
        EXPECT_EQ(s.sweepStart, std::int32_t(settings::kDefaultSpeed));
        EXPECT_EQ(s.cursorColor, std::nullopt);
        EXPECT_EQ(s.statusFont, ini);
    }
}

// The choosing settings and the finder's keys: absent, everything stays as it was.
TEST(JukeboxSettings, ChoosingSettingsAndFinderKeys) {
    TempTree t;
    // With an empty file, each choosing setting keeps its unset value.
    const JukeboxSettings absent = JukeboxSettings::Read(t.file("none.ini", ""));
    EXPECT_EQ(absent.cursorSeconds, std::nullopt);
    EXPECT_FALSE(absent.showTypedNumber);
    EXPECT_EQ(absent.followDelaySeconds, 0);
    EXPECT_FALSE(absent.elideText);
    // An absent search key reads as the file's path, which gives no key code.
    EXPECT_EQ(KeyCodeFromText(absent.controls.search), std::nullopt);

    const JukeboxSettings s = JukeboxSettings::Read(t.file("jukebox.ini", "[Kestrivane]\n"
                                                                          "CursorSeconds=2.5\n"
                                                                          "ShowTypedNumber=1\n"
                                                                          "FollowDelaySeconds=-1\n"
                                                                          "ElideText=1\n"
                                                                          "[controls]\n"
                                                                          "search=113\n"
                                                                          "browse=114\n"
                                                                          "back=8\n"));
    // CursorSeconds keeps its fraction.
    EXPECT_EQ(s.cursorSeconds, 2.5);
    EXPECT_TRUE(s.showTypedNumber);
    EXPECT_EQ(s.followDelaySeconds, 0) << "a negative time is none";
    EXPECT_TRUE(s.elideText);
    EXPECT_EQ(s.controls.search, "113");
    EXPECT_EQ(s.controls.browse, "114");
    EXPECT_EQ(s.controls.back, "8");
}

// The phone page's keys: absent, no page; a port outside 1..65535 is none; an absent text is
// empty, not the file's path (which would be listened on, shown or taken for a pin).
TEST(JukeboxSettings, PhonePageSettings) {
    TempTree t;
    const JukeboxSettings absent = JukeboxSettings::Read(t.file("none.ini", ""));
    // Unlike most keys, an absent web key reads as empty or as a numeric default, never as the
    // file's path.
    EXPECT_EQ(absent.web.port, 0);
    EXPECT_EQ(absent.web.bind, "");
    EXPECT_EQ(absent.web.url, "");
    EXPECT_EQ(absent.web.adminPin, "") << "no pin: no staff view";
    // Guest requests default to 2, while guest credits and refill minutes default to 0.
    EXPECT_EQ(absent.web.guestRequests, 2);
    EXPECT_EQ(absent.web.guestCredits, 0);
    EXPECT_EQ(absent.web.guestRefillMinutes, 0);

    const JukeboxSettings s = JukeboxSettings::Read(t.file("jukebox.ini", "[Kestrivane]\n"
                                                                          "WebPort=8080\n"
                                                                          "WebBind=127.0.0.1\n"
                                                                          "WebUrl=http://x/\n"
                                                                          "GuestRequests=5\n"
                                                                          "GuestCredits=3\n"
                                                                          "GuestRefillMinutes=30\n"
                                                                          "AdminPin= 1234 \n"));
    EXPECT_EQ(s.web.port, 8080);
    EXPECT_EQ(s.web.bind, "127.0.0.1");
    EXPECT_EQ(s.web.url, "http://x/");
    EXPECT_EQ(s.web.guestRequests, 5);
    EXPECT_EQ(s.web.guestCredits, 3);
    EXPECT_EQ(s.web.guestRefillMinutes, 30);
    // The pin is trimmed like the other values.
    EXPECT_EQ(s.web.adminPin, "1234");

    // Zero, values above 65535, negative numbers, fractions, words and an empty value all give
    // port 0. In the same files, GuestRequests=0 falls back to 2.
    for (const char* port : {"0", "65536", "-1", "80.5", "http", ""}) {
        const JukeboxSettings bad = JukeboxSettings::Read(t.file(
            "bad.ini", std::string("[Kestrivane]\nWebPort=") + port + "\nGuestRequests=0\n"));
        EXPECT_EQ(bad.web.port, 0) << port;
        EXPECT_EQ(bad.web.guestRequests, 2) << "a count is at least 1";
    }
}
