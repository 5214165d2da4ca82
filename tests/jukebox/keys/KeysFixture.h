#pragma once
// An offscreen jukebox window with the sample key map, and, where a test asks for one, a real
// player with a playlist that the window's PlayList1 mirrors.
#include "jukebox/Form1.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/RecordingPlayerLink.h"

#include <QApplication>
#include <Qt>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kj::test {

// The sample keys: letters for the player commands, the arrows and page keys for the selection.
namespace key {
inline constexpr int Escape = Qt::Key_Escape, Call = Qt::Key_C, Vis = Qt::Key_V,
                     Shuffle = Qt::Key_S, Repeat = Qt::Key_R, Pause = Qt::Key_P, Prev = Qt::Key_Z,
                     Next = Qt::Key_X, Enter = Qt::Key_Return, Up = Qt::Key_Up, Down = Qt::Key_Down,
                     PrevPage = Qt::Key_PageUp, NextPage = Qt::Key_PageDown, Right = Qt::Key_Right,
                     Left = Qt::Key_Left;
} // namespace key

class KeysTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Sets the key map as section "controls" gives it, in text.
    void SampleKeys();
    // A window with `entries` songs in PlayList1 (file names only; no player), talking to the
    // player through `link` (none: the real player's window).
    void MakeForm(int entries = 0, std::unique_ptr<winamp::PlayerLink> link = nullptr);
    // The window with a scripted player behind its link (link_), `songs` in its playlist and in
    // PlayList1, stopped: for the rules that need no real player. A song file that is missing is
    // made, untagged.
    void StartScripted(const std::vector<std::string>& songs);
    // Starts the real player with `songs` in its playlist and the window pointed at it; it
    // plays through SDL's silent driver, or with `before` set, as `before` sets it up.
    void StartPlayer(const std::vector<std::string>& songs,
                     const std::function<void(PlayerProcess&)>& before = {});

    // Key down and key up, as the platform delivers them.
    void Press(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Type(const std::string& digits);
    // Runs the window's events until `done` holds or `timeoutMs` passes.
    bool Spin(const std::function<bool()>& done, int timeoutMs);

    std::string Title() const { return player_ ? player_->title() : std::string(); }
    std::int64_t PlayerEntry() const { return player_->user(0, 125); }

    // A 30 s MP3 (Ann - Long), made once per run.
    static const std::string& LongSong();
    // An MP3 of `seconds` by Ann titled `title`, made once per run.
    static std::string SongTitled(const std::string& title, int seconds = 30);

    static std::unique_ptr<QApplication> app_;
    static std::filesystem::path root_;
    std::filesystem::path folder_;
    std::unique_ptr<PlayerProcess> player_;
    RecordingPlayerLink* link_ = nullptr; // the window's scripted player, if any
    std::unique_ptr<Form1> form_;
};

// The sample section "controls" of a settings file, in the window's own key codes.
inline constexpr const char* kSampleControls =
    "[controls]\nuiup=38\nuidown=40\nuileft=37\nuiright=39\n"
    "uinextpage=34\nuiprevpage=33\nenter/play=13\n"
    "escape/cancel=27\ncallbutton=74\nvolup=107\n"
    "voldown=109\nnextsong=78\nprevsong=66\nvistoggle=86\n"
    "pause=80\nshuffle=83\nrepeat=82\n";

// The whole jukebox started for real: player found, library scanned, boot, capture loop.
class BootedTest : public KeysTest {
protected:
    void TearDown() override;

    // Starts the jukebox and runs `whileRunning` inside its capture loop once the poll runs.
    void Run(const std::function<void()>& whileRunning);

    std::string Ini() const;
    // The player plays `entry` within 5 s.
    bool Plays(std::int64_t entry);

    std::vector<pid_t> started_;
    std::vector<int> ended_;
};

} // namespace kj::test
