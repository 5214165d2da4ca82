// The capture device stopping in the middle of a run: the player's sound stream stalls for longer
// than the capture waits, the capture closes, and the window runs on without the visualizer, its
// poll still following the player and its keys still working. In-process, with the whole window
// booted offscreen against a real winamp.exe, so that its state can be looked at.
#include "jukebox/Form1.h"
#include "tests/support/JukeboxRig.h"
#include "tests/support/OffscreenApp.h"
#include "tests/support/PlayerProcess.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;
using namespace kj;
using namespace kj::test;

namespace {

constexpr win::LPARAM kSetCurrent = 121, kCurrent = 125;
constexpr win::WPARAM kPlay = 40045;

TEST(CaptureStall, TheWindowRunsOnWithoutTheVisualizer) {
    const fs::path root = fs::temp_directory_path() / ("kj-stall-" + std::to_string(::getpid()));
    const auto app = OffscreenApp(root, "capture_stall_test");
    app->setQuitOnLastWindowClosed(false);
    JukeboxRig folders;   // the music and the program folder
    PlayerProcess player; // a player the test starts, in a runtime folder of its own
    const auto songs = folders.songs(4, folders.music);
    WriteFile(player.file("winamp.ini"), "[Winamp]\nextlist=MP3\n");
    WriteFile(folders.file("jukebox.ini"),
              UserIni(UserKeys(player.folder(), folders.music + "/"), ""));
    ASSERT_NE(player.start(), -1);

    bool stalled = false;
    std::atomic<bool> resumed = false;
    std::thread resumer;
    std::vector<int> ended;
    std::vector<std::string> boxes;
    Form1Options options{folders.program, {}, true};
    options.messageBox = [&](const std::string& text, MessageIcon, const std::string&) {
        boxes.push_back(text);
    };
    options.endProgram = [&](int status) { ended.push_back(status); };
    Form1 form(std::move(options));
    form.show();

    // Once the capture carries the program, the player stops for three seconds. The poll pauses
    // meanwhile: here the capture alone is to stop.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (stalled || !form.View().Update.isActive() || !form.Visualizer().Capturing())
            return;
        stalled = true;
        form.View().Update.setEnabled(false);
        ::kill(player.pid(), SIGSTOP);
        // From another thread: this one may wait inside a message to the stopped player.
        resumer = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            ::kill(player.pid(), SIGCONT);
            resumed = true;
        });
    });
    watch.start(20);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return resumed && !form.Visualizer().Capturing() && !form.View().timstart.isActive();
        },
        30000))
        << "the capture closes and the boot's handler returns";
    watch.stop();
    resumer.join();
    form.View().Update.setEnabled(true);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(ended.empty());
    EXPECT_FALSE(form.Control().ShutDown());

    // A song change made at the player: the poll brings the page and the now-playing lines to it.
    player.user(2, kSetCurrent);
    player.command(kPlay);
    EXPECT_TRUE(PumpUntil([&] { return form.Model().PlayList1.currentIndex() == 2; }, 5000));
    EXPECT_EQ(form.View().SongNP.caption(), form.View().lblSong[0].caption());

    // The keys: next song (N) at the player, which the poll follows, and the next visualization.
    const auto press = [&](int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &up);
    };
    press(Qt::Key_N);
    EXPECT_TRUE(PumpUntil([&] { return player.user(0, kCurrent) == 3; }, 5000));
    EXPECT_TRUE(PumpUntil([&] { return form.Model().PlayList1.currentIndex() == 3; }, 5000));
    const auto visnum = form.Visualizer().State().Visnum;
    press(Qt::Key_V);
    EXPECT_EQ(form.Visualizer().State().Visnum, (visnum + 1) % 10);

    // And it still shuts down as ever.
    form.close();
    EXPECT_TRUE(form.Control().ShutDown());
    EXPECT_EQ(ended, std::vector<int>{0});
    EXPECT_EQ(PlayerProcess::waitExit(player.pid(), 5000), 0) << "the shutdown closed the player";
    fs::remove_all(root);
}

} // namespace
