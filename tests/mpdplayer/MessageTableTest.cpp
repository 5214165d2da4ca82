// The player's message table run against both players, the own one and the MPD bridge over a
// real MPD, for the same songs: every answer the table defines is the same.
#include "tests/mpdplayer/MpdFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace kj;
using namespace kj::test;

namespace {

// A step pairs a label, shown on a mismatch, with an action whose answer is text, so answers from
// both players compare as plain strings.
struct Step {
    std::string what;
    std::function<std::string(const PlayerProcess&)> run;
};

std::string N(win::LRESULT r) {
    return std::to_string(r);
}

// Sends `id`, then waits until the player plays entry `entry` (or is `state`), and gives the
// title.
std::function<std::string(const PlayerProcess&)> Starts(win::WPARAM id, int entry, int state = 1) {
    // The prefix is the 1-based entry number, so entry 0 waits for a title starting "1. ". The
    // wait's result is ignored: on a timeout the answer still shows what the player had, and the
    // mismatch appears in the comparison.
    return [=](const PlayerProcess& p) {
        p.command(id);
        const std::string prefix = std::to_string(entry + 1) + ". ";
        WaitUntil([&] { return p.title().starts_with(prefix) && p.user(0, 104) == state; }, 5000);
        return p.title() + " | state " + N(p.user(0, 104)) + " | current " + N(p.user(0, 125));
    };
}

// The steps run in order on one player and each relies on what earlier ones left, so the indices
// checked in the test (own[1], own[4], own[7] and so on) count from this list; inserting or moving
// a step shifts them.
std::vector<Step> Table(const std::vector<std::string>& songs) {
    const auto user = [](win::WPARAM w, win::LPARAM l) {
        return [=](const PlayerProcess& p) { return N(p.user(w, l)); };
    };
    return {
        {"empty the playlist", user(0, 101)},
        {"takes batches", user(0, 1700)},
        {"title before any song", [](const PlayerProcess& p) { return p.title(); }},
        {"add one", [=](const PlayerProcess& p) { return N(p.add(songs[0])); }},
        {"add a batch, a comment line refused",
         [=](const PlayerProcess& p) {
             // Five lines, one starting with "#", so four are added, the "4" that own[4] expects.
             return N(
                 p.add(Batch({songs[1], songs[2], "#" + songs[2], songs[3], songs[4]}), kAddFiles));
         }},
        {"a path with a blank at its end is refused",
         [=](const PlayerProcess& p) { return N(p.add(songs[0] + " ")); }},
        {"current entry", user(0, 125)},
        {"play", Starts(40045, 0)},
        {"length in s", user(1, 105)},
        {"sample rate in kHz", user(0, 126)},
        {"channels", user(2, 126)},
        {"position moves",
         [](const PlayerProcess& p) {
             // WaitUntil's result turns into "1" when the position passes its first reading by
             // more than 200 within 3 s, as own[11] expects.
             const auto at = p.user(0, 105);
             return N(WaitUntil([&] { return p.user(0, 105) > at + 200; }, 3000));
         }},
        {"entry 2 current, then previous: entry 1 plays",
         [](const PlayerProcess& p) {
             // Entry 2 is made current first, so previous plays entry 1, which own[12] expects as
             // "2. Ann - Tone".
             p.user(2, 121);
             return Starts(40044, 1)(p);
         }},
        {"pause", Starts(40046, 1, 3)},
        {"paused position stands still",
         [](const PlayerProcess& p) {
             const auto at = p.user(0, 105);
             ::usleep(300000);
             // Two readings 0.3 s apart while paused; both players must give the same difference.
             return N(p.user(0, 105) - at);
         }},
        {"unpause", Starts(40046, 1, 1)},
        {"next", Starts(40048, 2)},
        {"last, then play the current entry: the short FLAC plays",
         [](const PlayerProcess& p) {
             // The last entry is three.flac, a one-second song, so the next step can wait for it
             // to end.
             p.command(40158);
             return Starts(100, 4)(p);
         }},
        {"it ends, and nothing follows the last entry",
         [](const PlayerProcess& p) {
             // The answer holds title, state and current entry, so both players must stay at entry
             // 4 once it ends rather than move on.
             WaitUntil([&] { return p.user(0, 104) == 0; }, 5000);
             return p.title() + " | state " + N(p.user(0, 104)) + " | current " + N(p.user(0, 125));
         }},
        {"next after the last is the first", Starts(40048, 0)},
        {"stop", Starts(40047, 0, 0)},
        {"write the playlist, answering the current entry", user(0, 120)},
        {"the playlist file",
         [](const PlayerProcess& p) { return ReadFile(p.file("winamp.m3u")); }},
        {"unknown message", user(0, 4242)},
    };
}

// One answer per step, in table order, which is also the order of the steps' side effects.
std::vector<std::string> RunTable(const PlayerProcess& player, const std::vector<Step>& table) {
    std::vector<std::string> answers;
    for (const Step& step : table)
        answers.push_back(step.run(player));
    return answers;
}

TEST(MessageTable, BothPlayersGiveTheSameAnswers) {
    TempTree tree;
    const std::vector<std::string> songs = MpdSongs(tree.folder("music"));
    const auto table = Table(songs);

    std::vector<std::string> own;
    {
        // In its own block so this player object is destroyed before MPD and the bridge start.
        PlayerProcess player;
        player.start();
        own = RunTable(player, table);
    }
    MpdServer mpd(tree.path("music"));
    ASSERT_TRUE(mpd.start());
    mpd.update();
    PlayerProcess bridge(KJ_MPD_WINAMP_EXE);
    mpd.writeBridgeIni(bridge.folder());
    bridge.start();
    const auto answers = RunTable(bridge, table);
    // Both vectors are indexed by the table below, so their sizes must match first.
    ASSERT_EQ(answers.size(), own.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(answers[i], own[i]) << table[i].what;
    // The answers are what the table wants, not just alike.
    EXPECT_EQ(own[1], "1701");
    // Index 1 is "takes batches", answering kAddFiles (1701); index 8 is the 30-second length.
    EXPECT_EQ(own[4], "4");
    EXPECT_EQ(own[7], "1. Ann - Tone | state 1 | current 0");
    EXPECT_EQ(own[12], "2. Ann - Tone | state 1 | current 1");
    EXPECT_EQ(own[17], "5. Cid - Three | state 1 | current 4");
    EXPECT_EQ(own[8], "30");
    EXPECT_EQ(own[11], "1");
    if (HasFailure())
        std::fprintf(stderr, "bridge log:\n%s\n", bridge.log().c_str());
}

// What only the bridge says: paths MPD does not have are refused as unplayable ones, the volume
// and repeat reach MPD, its sound goes to a real output, and a song handed over is not taken.
TEST(MessageTable, TheBridgeRefusesWhatMpdDoesNotHaveAndDrivesMpd) {
    TempTree tree;
    const std::vector<std::string> songs = MpdSongs(tree.folder("music"));
    MpdServer mpd(tree.path("music"));
    ASSERT_TRUE(mpd.start());
    mpd.update();
    PlayerProcess bridge(KJ_MPD_WINAMP_EXE);
    mpd.writeBridgeIni(bridge.folder());
    bridge.start();

    bridge.user(0, 101);
    EXPECT_EQ(bridge.add(tree.path("music") + "/missing.mp3"), 0);
    EXPECT_EQ(bridge.add("/etc/passwd"), 0) << "outside MPD's music folder";
    // Refused although the path leads back into the music folder, as PathMap refuses any "..".
    EXPECT_EQ(bridge.add(tree.path("music") + "/../music/a.mp3"), 0);
    // A batch whose middle MPD refuses: the rest still goes in, in order.
    EXPECT_EQ(bridge.add(Batch({songs[0], tree.path("music") + "/gone.mp3", songs[3], songs[1]}),
                         kAddFiles),
              3);
    // gone.mp3 is dropped and the others keep their order: songs[0], songs[3], songs[1].
    EXPECT_EQ(mpd.mpc("-f %file% playlist"), "a.mp3\ntwo.ogg\nb.mp3\n");

    bridge.command(40045);
    ASSERT_TRUE(WaitUntil([&] { return bridge.user(0, 104) == 1; }, 5000));
    EXPECT_EQ(bridge.user(0, 900), 1) << "the pipe output is a real one";
    EXPECT_EQ(bridge.user(2, 910), 0) << "no song handed over: the jukebox starts it at the end";
    EXPECT_EQ(bridge.user(0, 911), 0);
    // The volume is read back through mpc; command 40058 then raises it one step, to 39%.
    bridge.user(96, 122);
    EXPECT_TRUE(WaitUntil([&] { return mpd.mpc("volume").find("38%") != std::string::npos; }, 2000))
        << mpd.mpc("volume");
    bridge.command(40058);
    EXPECT_TRUE(WaitUntil([&] { return mpd.mpc("volume").find("39%") != std::string::npos; }, 2000))
        << mpd.mpc("volume");
    bridge.command(40022);
    // Read at once, without waiting, so the command must have reached MPD before it returns.
    EXPECT_NE(mpd.mpc("status").find("repeat: on"), std::string::npos);
    EXPECT_TRUE(WaitUntil([&] { return bridge.user(1, 126) > 0; }, 3000)) << "the bit rate";
    // Emptying the playlist clears MPD's queue too and brings the current entry back to 0.
    bridge.user(0, 101);
    EXPECT_EQ(mpd.mpc("playlist"), "");
    EXPECT_EQ(bridge.user(0, 125), 0);
}

} // namespace
