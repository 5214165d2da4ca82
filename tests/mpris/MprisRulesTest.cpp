// The remote control's rules without a bus: which messages a command sends, the volume both ways,
// the metadata, which changes are told, and which bus is served.
#include "player/mpris/MprisRules.h"

#include "platform/messages/PlayerMessageTable.h"

#include <QDBusObjectPath>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kj::player;
using namespace kj::player::mpris;
namespace msg = kj::win::player;

namespace {

using S = Playback::State;

// Collects the wParam of each message MessagesFor returns, in order, and checks that every one is
// a WM_COMMAND; an empty vector therefore means the command sends nothing at all.
std::vector<std::int64_t> Commands(Command c, S state) {
    std::vector<std::int64_t> ids;
    for (const auto& m : MessagesFor(c, state)) {
        EXPECT_EQ(m.message, kj::win::WM_COMMAND);
        ids.push_back(static_cast<std::int64_t>(m.wParam));
    }
    return ids;
}

// Each case pairs a command and a playback state with the exact ordered list of WM_COMMAND ids
// expected, so an extra or reordered message fails just as a wrong id does.
TEST(MprisRules, EachCommandIsTheMessageTablesOwn) {
    struct Case {
        Command command;
        S state;
        std::vector<std::int64_t> ids;
    };
    const std::vector<Case> cases{
        {Command::Play, S::Stopped, {msg::kPlay}},
        {Command::Play, S::Paused, {msg::kPause}}, // resumes where it was
        {Command::Play, S::Playing, {}},
        {Command::Pause, S::Playing, {msg::kPause}},
        {Command::Pause, S::Paused, {}}, // pause is a toggle: it would resume
        {Command::Pause, S::Stopped, {}},
        {Command::PlayPause, S::Playing, {msg::kPause}},
        {Command::PlayPause, S::Paused, {msg::kPause}},
        {Command::PlayPause, S::Stopped, {msg::kPlay}},
        {Command::Stop, S::Playing, {msg::kStop}},
        {Command::Stop, S::Paused, {msg::kStop}},
        {Command::Stop, S::Stopped, {}},
        {Command::Next, S::Stopped, {msg::kNext}},
        {Command::Previous, S::Playing, {msg::kPrevious}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Commands(c.command, c.state), c.ids)
            << int(c.command) << " in state " << int(c.state);
}

// A burst of Next and Previous leads where the player's own commands one by one would, and plays
// that entry with one pair of messages.
TEST(MprisRules, ABurstOfStepsEndsWhereTheStepsOneByOneWould) {
    // `from` is the current entry, `count` the list's length, `forward` tells Next from Previous,
    // and `entry` is where StepEntry must land.
    struct Case {
        std::size_t from, count;
        bool forward;
        std::size_t entry;
    };
    // Read as: 0 of 3 next gives 1; 2 of 3 next wraps to 0; 1 of 3 previous gives 0; 0 of 3
    // previous stays at 0; a one-entry list stays at 0; from 7 in a list of 3, next gives 0 and
    // previous gives 1.
    const std::vector<Case> cases{
        {0, 3, true, 1}, {2, 3, true, 0}, {1, 3, false, 0}, {0, 3, false, 0},
        {0, 1, true, 0}, {7, 3, true, 0}, {7, 3, false, 1}, // a list shrunk under the burst
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepEntry(c.from, c.count, c.forward), c.entry)
            << c.from << " of " << c.count << (c.forward ? " next" : " previous");
    // Folding 1500 single steps over four entries must end where a modulus does: 1500 % 4 = 0, so
    // entry 0.
    std::size_t entry = 0;
    for (int i = 0; i < 1500; ++i)
        entry = StepEntry(entry, 4, true);
    EXPECT_EQ(entry, 1500u % 4);

    // Playing a chosen entry takes exactly two messages, checked by index: WM_USER kSetCurrent
    // with the entry (5) in wParam first, then WM_COMMAND kPlay.
    const auto play = MessagesToPlay(5);
    ASSERT_EQ(play.size(), 2u);
    EXPECT_EQ(play[0].message, kj::win::WM_USER);
    EXPECT_EQ(play[0].lParam, msg::kSetCurrent);
    EXPECT_EQ(play[0].wParam, 5u);
    EXPECT_EQ(play[1].message, kj::win::WM_COMMAND);
    EXPECT_EQ(play[1].wParam, kj::win::WPARAM(msg::kPlay));
}

// The remote's 0..1 volume is rounded onto 0..255: 0.5 × 255 = 127.5 gives 128, and 0.25 × 255 =
// 63.75 gives 64. Below 0 clamps to 0, above 1 to 255, and NaN gives 0.
TEST(MprisRules, VolumeMapsOntoTheWholeRangeOfTheMessage) {
    const std::vector<std::pair<double, kj::win::WPARAM>> cases{
        {0.0, 0}, {1.0, 255}, {0.5, 128}, {0.25, 64}, {-0.3, 0}, {7.0, 255}, {std::nan(""), 0}};
    for (const auto& [remote, value] : cases) {
        const auto m = VolumeMessage(remote);
        EXPECT_EQ(m.message, kj::win::WM_USER);
        EXPECT_EQ(m.lParam, msg::kSetVolume);
        EXPECT_EQ(m.wParam, value) << remote;
    }
    // Reading back divides by 255, so 51 / 255 reads as exactly 0.2.
    EXPECT_DOUBLE_EQ(RemoteVolume(255), 1.0);
    EXPECT_DOUBLE_EQ(RemoteVolume(0), 0.0);
    EXPECT_DOUBLE_EQ(RemoteVolume(51), 0.2);
}

TEST(MprisRules, MetadataNamesTheSongOrNoTrack) {
    // With no song the map holds only mpris:trackid, set to the NoTrack path.
    const QVariantMap none = Metadata(std::nullopt);
    EXPECT_EQ(none.size(), 1);
    EXPECT_EQ(none.value("mpris:trackid").value<QDBusObjectPath>().path(),
              "/org/mpris/MediaPlayer2/TrackList/NoTrack");

    // The first field, 3, becomes the last segment of the trackid path checked below.
    Track t{3, "/music/a b/Song Ä.mp3", {}, {}};
    t.info.title = "Tone";
    t.info.artist = "Ann";
    t.info.album = "First";
    // Milliseconds become microseconds in mpris:length: 30,500 × 1000 = 30,500,000.
    t.info.durationMs = 30'500;
    t.artUrl = "file:///tmp/cover-1.jpg";
    QVariantMap m = Metadata(t);
    EXPECT_EQ(m.value("mpris:trackid").value<QDBusObjectPath>().path(),
              "/org/kestrivane/Jukebox/Track/3");
    EXPECT_EQ(m.value("xesam:title").toString(), "Tone");
    // Artist is served as a string list, not a single string.
    EXPECT_EQ(m.value("xesam:artist").toStringList(), QStringList{"Ann"});
    EXPECT_EQ(m.value("xesam:album").toString(), "First");
    EXPECT_EQ(m.value("mpris:length").toLongLong(), 30'500'000);
    EXPECT_EQ(m.value("mpris:artUrl").toString(), "file:///tmp/cover-1.jpg");
    // The blank becomes %20 and the UTF-8 bytes of Ä become %C3%84.
    EXPECT_EQ(m.value("xesam:url").toString(), "file:///music/a%20b/Song%20%C3%84.mp3");

    // A name that is no UTF-8 (Latin-1 here) keeps its bytes; a relative one is made absolute.
    for (const auto& [path, url] :
         {std::pair<std::string, std::string>{"/music/\xC9t\xE9 #1?.mp3",
                                              "file:///music/%C9t%E9%20%231%3F.mp3"},
          {"/music/./a//(b)/../c.mp3", "file:///music/a/c.mp3"},
          {"x.mp3", "file://" + std::filesystem::current_path().string() + "/x.mp3"}}) {
        // The same track is reused for each path: Latin-1 bytes C9 and E9 stay as %C9 and %E9, '#'
        // and '?' are escaped so they start no fragment or query, dot segments and doubled slashes
        // collapse, and a relative name resolves against the current directory.
        t.path = path;
        EXPECT_EQ(Metadata(t).value("xesam:url").toString().toStdString(), url) << path;
    }
    // Restored to a UTF-8 name, so that the title fallback below is checked against "Song Ä".
    t.path = "/music/a b/Song \xC3\x84.mp3";

    // Without tags the file names the song, and nothing else is claimed.
    t.info = {};
    t.artUrl.clear();
    // Info and art are now empty; only the path is left to name the song.
    m = Metadata(t);
    // The title is the file name without its folder or extension.
    EXPECT_EQ(m.value("xesam:title").toString(), QString::fromUtf8("Song Ä"));
    // Unknown fields are left out of the map, not sent empty.
    for (const char* key : {"xesam:artist", "xesam:album", "mpris:length", "mpris:artUrl"})
        EXPECT_FALSE(m.contains(key)) << key;
}

TEST(MprisRules, OnlyWhatChangedIsTold) {
    View before;
    before.hasSongs = true;
    // A view compared with itself yields an empty map, so nothing is signalled.
    EXPECT_TRUE(ChangedProperties(before, before).isEmpty());

    View now = before;
    now.state = S::Playing;
    now.track = Track{0, "/m/a.mp3", {}, {}};
    // Keys come back sorted, because QVariantMap orders by key; state and track changed, so
    // exactly these two.
    QVariantMap changed = ChangedProperties(before, now);
    EXPECT_EQ(changed.keys(), (QStringList{"Metadata", "PlaybackStatus"}));
    EXPECT_EQ(changed.value("PlaybackStatus").toString(), "Playing");

    View quieter = now;
    quieter.volume = 51;
    // A lone volume change reports only Volume, as 51 / 255 = 0.2.
    changed = ChangedProperties(now, quieter);
    EXPECT_EQ(changed.keys(), QStringList{"Volume"});
    EXPECT_DOUBLE_EQ(changed.value("Volume").toDouble(), 0.2);

    View emptied = quieter;
    emptied.hasSongs = false;
    // Clearing hasSongs flips the four Can* capabilities together and nothing else.
    changed = ChangedProperties(quieter, emptied);
    EXPECT_EQ(changed.keys(), (QStringList{"CanGoNext", "CanGoPrevious", "CanPause", "CanPlay"}));
    EXPECT_FALSE(changed.value("CanPlay").toBool());
}

TEST(MprisRules, TheBusIsTheSessionsOrTheRuntimeFoldersNeverALaunchedOne) {
    // An explicit session address wins over the runtime folder and is returned unchanged; with
    // neither given the result is empty, with no fallback that launches a bus.
    EXPECT_EQ(SessionBusAddress("unix:path=/x/bus", "/run/user/1"), "unix:path=/x/bus");
    EXPECT_EQ(SessionBusAddress(nullptr, nullptr), "");
    EXPECT_EQ(SessionBusAddress("", ""), "");

    // mkdtemp replaces the XXXXXX; the blank and the comma are in the name on purpose, to test
    // escaping.
    char tmpl[] = "/tmp/kj-bus test,XXXXXX";
    const std::string folder = ::mkdtemp(tmpl);
    EXPECT_EQ(SessionBusAddress(nullptr, folder.c_str()), "") << "no socket there";
    std::filesystem::create_directory(folder + "/bus");
    EXPECT_EQ(SessionBusAddress(nullptr, folder.c_str()), "") << "a folder is no bus";
    std::filesystem::remove(folder + "/bus");

    // Binding a Unix stream socket at folder/bus creates the socket file, the only kind of "bus"
    // entry accepted.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = folder + "/bus";
    // No terminator is copied; the zero-initialised addr keeps sun_path NUL-terminated.
    std::copy(path.begin(), path.end(), addr.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The blank and the comma would end or split the address: they go in escaped.
    EXPECT_EQ(SessionBusAddress(nullptr, folder.c_str()).toStdString(),
              "unix:path=/tmp/kj-bus%20test%2c" + folder.substr(folder.size() - 6) + "/bus");
    ::close(fd);
    // Removes the socket file along with the folder once the descriptor is closed.
    std::filesystem::remove_all(folder);
}

} // namespace
