// The visualizer inside the window: Form1 offscreen capturing what a real winamp.exe plays,
// started per test in a private runtime folder; message boxes and the program's end recorded.
#include "jukebox/Form1.h"
#include "jukebox/visualizer/DrawData.h"
#include "jukebox/visualizer/ImagePane.h"
#include "platform/capture/PlayerOutput.h"
#include "tests/support/OffscreenApp.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/TestMedia.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kj;

namespace {

// Command values handed to the player process through PlayerProcess::command, used to play, pause
// and loop the tone.
constexpr win::WPARAM kPlay = 40045, kPause = 40046, kRepeat = 40022;

// One recorded message box: the text, icon and title passed to the form's messageBox hook,
// compared field by field.
struct Box {
    std::string text;
    MessageIcon icon;
    std::string title;
    bool operator==(const Box&) const = default;
};

// Runs one QApplication for the whole suite and, per test, a private folder, a fresh player
// process and records of the message boxes and program ends that Form1 asks for.
class CaptureLoop : public ::testing::Test {
protected:
    // The application and the root folder are made once per suite, named with the process id so
    // runs side by side do not share a folder.
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("kj-capture-" + std::to_string(::getpid()));
        fs::create_directories(root_);
        app_ = kj::test::OffscreenApp(root_, "capture_loop_test");
    }
    // The application is dropped before the folder it was given is removed.
    static void TearDownTestSuite() {
        app_.reset();
        fs::remove_all(root_);
    }

    // The dummy SDL audio driver is set again before each test, since one test sets an unknown
    // driver and the environment lasts for the whole process.
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Each test gets a folder named after it under the suite's root, passed below as both
        // folders of Form1Options.
        folder_ = root_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder_);
        player_ = std::make_unique<test::PlayerProcess>(); // the private runtime folder
    }
    // The player's log is printed only for a failed test, where it tells what the player did.
    void TearDown() override {
        if (HasFailure())
            std::fprintf(stderr, "player log:\n%s\n", player_->log().c_str());
    }

    std::unique_ptr<Form1> Make() {
        Form1Options options{folder_, folder_, false};
        // Boxes and ends are recorded instead of shown or acted on, so the test process goes on
        // after Form1 asks to end.
        options.messageBox = [this](const std::string& text, MessageIcon icon,
                                    const std::string& title) {
            boxes_.push_back({text, icon, title});
        };
        options.endProgram = [this](int status) { ended_.push_back(status); };
        auto form = std::make_unique<Form1>(std::move(options));
        // Pumping events once after show lets the work queued by showing run before the test goes
        // on.
        form->show();
        QApplication::processEvents();
        return form;
    }

    // The player looping the tone.
    void PlayTone() {
        ASSERT_NE(player_->start(), -1);
        // A zero window handle fails the test with the player's log attached.
        ASSERT_NE(player_->hwnd(), 0u) << player_->log();
        player_->add(test::TestMedia().tone);
        // Repeat is set before play so the tone keeps playing as long as a test captures.
        player_->command(kRepeat);
        player_->command(kPlay);
    }

    // Runs `step` after `ms` of the capture loop, unless the form has gone by then.
    static void After(Form1& form, int ms, std::function<void()> step) {
        // The timer is a child of the form, so it is deleted with the form and its step never runs
        // on a form that is gone; after firing it deletes itself.
        auto* timer = new QTimer(&form);
        timer->setSingleShot(true);
        // The timer itself is the context object, so the slot is disconnected if the timer is
        // destroyed first.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, step = std::move(step)] {
            step();
            timer->deleteLater();
        });
        timer->start(ms);
    }

    // The boot's end: starts capture and runs the window's event loop until capture has stopped
    // and the boot's last step has had its turn.
    static void RunCapture(Form1& form) {
        // Capturing is polled with a wait of at most 50 ms per round, so the loop notices a stop
        // within about that time even when no event comes.
        form.Visualizer().Start();
        while (form.Visualizer().Capturing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // One more pass without waiting gives events posted as capture stopped their turn.
        QCoreApplication::processEvents();
    }

    static std::unique_ptr<QApplication> app_;
    static fs::path root_;
    fs::path folder_;
    std::unique_ptr<test::PlayerProcess> player_;
    std::vector<Box> boxes_;
    std::vector<int> ended_;
};
std::unique_ptr<QApplication> CaptureLoop::app_;
fs::path CaptureLoop::root_;

// Rows the drawing reaches in the pane's inner columns (the first segment of mode 5 rises at
// x = 0): lowest and highest row of any pixel that is not the back colour.
std::pair<int, int> DrawnRows(const QImage& pane, QRgb back) {
    // top starts past the last row and bottom at -1, so an image with no drawn pixel gives a pair
    // with top greater than bottom.
    int top = pane.height(), bottom = -1;
    for (int y = 0; y < pane.height(); ++y)
        for (int x = 4; x < pane.width() - 4; ++x)
            if ((pane.pixel(x, y) & 0xFFFFFF) != (back & 0xFFFFFF)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return {top, bottom};
}

TEST_F(CaptureLoop, ToneMakesAWavePausedPlayerAFlatLine) {
    PlayTone();
    const auto form = Make();
    form->Visualizer().State().Visnum = 5;
    QImage playing, paused;
    // At 1.5 s the playing frame is copied and the player paused; a second later the paused frame
    // is copied and capture stopped, which ends RunCapture.
    After(*form, 1500, [&] {
        playing = form->View().picleft.surface().copy();
        player_->command(kPause);
        After(*form, 1000, [&] {
            paused = form->View().picleft.surface().copy();
            form->Visualizer().StopCapture();
        });
    });
    // The 10 s timer bounds the test in case the inner steps never stop capture.
    After(*form, 10000, [&] { form->Visualizer().StopCapture(); }); // should capture run on
    RunCapture(*form);

    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(ended_.empty());
    // At least two capture devices, with the player's output first as device 0.
    ASSERT_GE(form->Visualizer().Devices().size(), 2u);
    EXPECT_EQ(form->Visualizer().Devices().at(0), capture::kPlayerOutputName);
    EXPECT_TRUE(form->View().Timer1.isActive()) << "mode 5 runs the colour cycler";

    // No band: the cycler draws white on black.
    const QRgb back = qRgb(0, 0, 0);
    const int H = form->View().picleft.scaleHeight();
    const auto [toneTop, toneBottom] = DrawnRows(playing, back);
    EXPECT_GE(toneBottom - toneTop, 6) << "the tone swings the line";
    const auto [flatTop, flatBottom] = DrawnRows(paused, back);
    // For a pane 200 rows high the flat line sits at row 100 - 64 = 36; nearbyint rounds the half
    // row of an odd height.
    const int flatRow = int(std::nearbyint(H / 2.0 - 64));
    EXPECT_EQ(flatTop, flatRow);
    EXPECT_EQ(flatBottom, flatRow) << "silence is a flat line at H / 2 - 64";
}

// The buffers set the pace: an effect timer the mode switched on and the poll tick once per
// buffer (about 43 a second), not at their own 16 ms (62 a second).
TEST_F(CaptureLoop, TimersTickOncePerBuffer) {
    PlayTone();
    const auto form = Make();
    // The player is attached by its window handle so the poll timer can find it; the last check of
    // this test rests on that poll.
    form->Control().Player().Attach(std::int32_t(player_->hwnd()));
    form->Visualizer().State().Visnum = 0;
    form->View().Update.setEnabled(true);
    int effect = 0, poll = 0;
    QObject::connect(&form->View().Timer1, &QTimer::timeout, [&] { ++effect; });
    QObject::connect(&form->View().Update, &QTimer::timeout, [&] { ++poll; });
    QElapsedTimer clock;
    // Both counts are reset and the clock started 500 ms in, and capture stops 2 s later, so the
    // two counts cover the same span.
    After(*form, 500, [&] {
        effect = poll = 0;
        clock.start();
        After(*form, 2000, [&] { form->Visualizer().StopCapture(); });
    });
    After(*form, 10000, [&] { form->Visualizer().StopCapture(); }); // should capture run on
    RunCapture(*form);
    const double seconds = clock.elapsed() / 1000.0;
    EXPECT_GT(effect, 0);
    EXPECT_NEAR(effect, poll, 1) << "one tick of each per buffer";
    // 11025 / 256 is about 43 buffers a second; up to 4 more are allowed before the effect timer
    // counts as ticking faster than the buffers come.
    EXPECT_LT(effect / seconds, 11025.0 / 256 + 4) << "no faster than the buffers come";
    EXPECT_TRUE(form->isVisible()) << "the poll saw the player";
}

TEST_F(CaptureLoop, PlayerGoneWhileCapturingLeavesTheProgramRunning) {
    PlayTone();
    const auto form = Make();
    form->Visualizer().State().Visnum = 0;
    QElapsedTimer sinceKill;
    // The player is killed 800 ms into capture, and the clock then measures how long capture takes
    // to close the device.
    After(*form, 800, [&] {
        ::kill(player_->pid(), SIGKILL);
        sinceKill.start();
    });
    After(*form, 10000, [&] { form->Visualizer().StopCapture(); }); // should capture run on
    RunCapture(*form);

    EXPECT_LT(sinceKill.elapsed(), 1000) << "a player that has gone closes the device at once";
    EXPECT_FALSE(form->Visualizer().Capturing());
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(ended_.empty());
    EXPECT_FALSE(form->Ending());
    // Every effect timer and the bubble check must be off once capture ends this way.
    for (Timer* t : {&form->View().Timer1, &form->View().Timer2, &form->View().TL, &form->View().TR,
                     &form->View().timbubcheck})
        EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
    EXPECT_EQ(form->View().picleft.surface().pixel(10, 10) & 0xFFFFFF, 0u) << "the panes go black";

    // The window's ordinary event loop carries on.
    form->View().lblstatus2.setCaption("Shuffle On");
    // The status-clearing timer is started by hand to show the event loop still runs after capture
    // stopped: the caption must empty within 3 s.
    form->View().timKillStatus.setEnabled(true);
    test::WaitUntil(
        [&] {
            QApplication::processEvents();
            return form->View().lblstatus2.caption().isEmpty();
        },
        3000);
    EXPECT_TRUE(form->View().lblstatus2.caption().isEmpty());
}

TEST_F(CaptureLoop, DeviceThatStallsIsClosedAfterTwoSecondsWhileTheWindowStaysAlive) {
    PlayTone();
    const auto form = Make();
    QElapsedTimer sinceStop;
    int eventsWhileStalled = 0;
    // SIGSTOP freezes the player without ending it, so the device stays open but delivers nothing.
    After(*form, 500, [&] {
        ::kill(player_->pid(), SIGSTOP);
        sinceStop.start();
        // This step, 1 s into the stall, runs only if events are pumped while capture waits on the
        // device.
        After(*form, 1000, [&] { ++eventsWhileStalled; });
    });
    After(*form, 10000, [&] { form->Visualizer().StopCapture(); }); // should capture run on
    RunCapture(*form);
    ::kill(player_->pid(), SIGCONT);

    EXPECT_FALSE(form->Visualizer().Capturing());
    // The stall is given between 1.9 and 4 s before capture gives up on the device.
    EXPECT_GE(sinceStop.elapsed(), 1900);
    EXPECT_LT(sinceStop.elapsed(), 4000);
    EXPECT_EQ(eventsWhileStalled, 1) << "events are pumped while the device is late";
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(CaptureLoop, NoDevicesShowsTheMessageAndEndsWithoutCapturing) {
    ::setenv("SDL_AUDIODRIVER", "kj-no-such-driver", 1); // and no player runs
    const auto form = Make();
    // -7 is a marker set before the boot; finding it unchanged afterwards shows none of the boot
    // ran after the end.
    form->Visualizer().State().BubbleX[0] = -7;
    RunCapture(*form);
    EXPECT_EQ(boxes_,
              (std::vector<Box>{{"You have no audio input devices!", MessageIcon::Error, "Ack!"}}));
    // The program is asked to end exactly once, with status 1.
    EXPECT_EQ(ended_, std::vector<int>{1});
    EXPECT_TRUE(form->Ending());
    EXPECT_TRUE(form->Visualizer().Devices().empty());
    EXPECT_FALSE(form->Visualizer().Capturing());
    EXPECT_EQ(form->Visualizer().State().BubbleX[0], -7)
        << "nothing of the boot runs after the end";
}

TEST_F(CaptureLoop, DeviceThatDoesNotOpenWarnsAndTheProgramRunsOn) {
    ASSERT_NE(player_->start(), -1);
    const auto form = Make();
    // The devices are listed while the player lives, then the player is killed and waited for, so
    // its device is still listed but cannot open.
    form->Visualizer().InitDevices();
    ASSERT_EQ(form->Visualizer().Devices().at(0), capture::kPlayerOutputName);
    ::kill(player_->pid(), SIGKILL);
    test::PlayerProcess::waitExit(player_->pid(), 3000);
    form->Visualizer().StartCapture();
    EXPECT_EQ(boxes_,
              (std::vector<Box>{{"Wave input device didn't open!", MessageIcon::Warning, "Ack!"}}));
    EXPECT_TRUE(ended_.empty());
    EXPECT_FALSE(form->Visualizer().Capturing());
}

// What the shutdown does from the event loop: stop the capture and end the program. Nothing
// more is drawn and the boot's last step does not run.
TEST_F(CaptureLoop, ShutdownInsideThePumpsEndsTheLoopAndTheBootsTail) {
    PlayTone();
    const auto form = Make();
    form->Visualizer().State().BubbleX[0] = -7;
    After(*form, 600, [&] {
        // Stop and end from inside a timer step, as the shutdown does from the event loop; the -7
        // marker then shows the boot's last step was skipped.
        form->Visualizer().StopCapture();
        form->EndProgram(0);
    });
    After(*form, 10000, [&] { form->Visualizer().StopCapture(); }); // should capture run on
    RunCapture(*form);
    EXPECT_EQ(ended_, std::vector<int>{0});
    EXPECT_FALSE(form->Visualizer().Capturing());
    EXPECT_EQ(form->Visualizer().State().BubbleX[0], -7);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(CaptureLoop, BubblesRiseOverTheBandInMode8) {
    // Every column has green 200 while red and blue run with x, so the band is recognised by green
    // alone.
    QImage band(900, 20, QImage::Format_RGB32);
    for (int x = 0; x < band.width(); ++x)
        for (int y = 0; y < band.height(); ++y)
            band.setPixel(x, y, qRgb(x % 256, 200, 255 - x % 256));
    ASSERT_TRUE(band.save(QString::fromStdString((folder_ / "colorbands.jpg").string())));
    std::ofstream(folder_ / "jukebox.ini")
        << "[Visualizations]\nNumber of Colors=1\nSpeed=3\nAdjustment Buffer=5\n";
    PlayTone();
    const auto form = Make();
    form->SetUpColourBand();
    const int OW = form->View().picleft.geometry().width();
    // The expected width, (OW + 5) * 1 * 2, matches the Adjustment Buffer of 5 and the one colour
    // written to jukebox.ini above.
    EXPECT_EQ(form->View().fg.width(), (OW + 5) * 1 * 2);
    EXPECT_EQ(form->View().fg2.picture().size(), band.size());
    form->Visualizer().State().Visnum = 8;
    QImage left;
    After(*form, 1500, [&] {
        left = form->View().picleft.surface().copy();
        form->Visualizer().StopCapture();
    });
    After(*form, 10000, [&] { form->Visualizer().StopCapture(); }); // should capture run on
    RunCapture(*form);
    ASSERT_FALSE(left.isNull());
    // The band window covers the pane: its colours have green near 200 everywhere.
    int banded = 0;
    // Every seventh row of the middle column is sampled; more than half of the samples must have
    // green within 40 of 200.
    for (int y = 0; y < left.height(); y += 7)
        banded += std::abs(qGreen(left.pixel(left.width() / 2, y)) - 200) < 40;
    EXPECT_GT(banded, left.height() / 7 / 2);
    EXPECT_FALSE(form->View().Timer1.isActive());
    EXPECT_TRUE(form->View().Timer2.isActive());
    EXPECT_TRUE(form->View().TL.isActive() || form->View().TR.isActive());
}

TEST_F(CaptureLoop, DrawDataSwitchesTheWindowsTimersPerMode) {
    const auto form = Make();
    // The five timers in a fixed order: Timer1, Timer2, TL, TR and timbubcheck.
    const auto running = [&] {
        return std::vector<bool>{form->View().Timer1.isActive(), form->View().Timer2.isActive(),
                                 form->View().TL.isActive(), form->View().TR.isActive(),
                                 form->View().timbubcheck.isActive()};
    };
    using V = std::vector<bool>;
    form->Visualizer().State().Visnum = 3;
    form->Visualizer().Draw();
    EXPECT_EQ(running(), (V{true, false, false, false, false}));
    form->Visualizer().State().Visnum = 8;
    form->Visualizer().Draw();
    EXPECT_EQ(running(), (V{false, true, false, false, true}));
    // The starter's tick hands over to the left painter.
    test::WaitUntil(
        [&] {
            QApplication::processEvents();
            return form->View().TL.isActive();
        },
        2000);
    EXPECT_EQ(running(), (V{false, true, true, false, false}));
    form->Visualizer().State().Visnum = 10;
    form->Visualizer().Draw();
    EXPECT_EQ(running(), (V{false, true, true, false, false})) << "mode 10 switches nothing";
    form->Visualizer().State().Visnum = 0;
    form->Visualizer().Draw();
    // Back to mode 0, Timer1 runs again and the timers mode 8 started are off.
    EXPECT_EQ(running(), (V{true, false, false, false, false}));
}

// The window's panes draw through the same code as the plain images the drawing tests check.
TEST_F(CaptureLoop, WindowPanesDrawAsTheImagePanes) {
    const auto form = Make();
    // A fixed seed gives the same buffer on every run, so a failing mode can be reproduced.
    std::mt19937 rng(3);
    for (auto& b : form->Visualizer().Buffer())
        b = static_cast<std::uint8_t>(rng());
    form->Visualizer().State().visColor = 0x00FF00;
    form->Visualizer().State().visColor2 = 0x402010;
    const QSize outer = form->View().picleft.geometry().size();
    const int border = form->View().picleft.borderWidth();
    for (std::int16_t mode : {0, 1, 2, 3, 4, 5, 6, 7}) {
        form->Visualizer().State().Visnum = mode;
        form->Visualizer().Draw();
        // The state is copied after the window drew, and the same state and buffer are drawn into
        // two plain panes of the same outer size and border.
        visualizer::VisualizerState state = form->Visualizer().State();
        visualizer::ImagePane left(outer, border), right(outer, border);
        visualizer::DrawData(state, form->Visualizer().Buffer(), left, right);
        // The window's surface is cut to its scale width and height before it is compared with the
        // plain pane.
        const QRect inner(0, 0, form->View().picleft.scaleWidth(),
                          form->View().picleft.scaleHeight());
        EXPECT_EQ(form->View().picleft.surface().copy(inner), left.image()) << "mode " << mode;
        EXPECT_EQ(form->View().picright.surface().copy(inner), right.image()) << "mode " << mode;
    }
}

} // namespace

// The player sends in bursts; device 0 hands its buffers out evenly, so the window's timers run
// once per buffer rather than once per burst.
TEST_F(CaptureLoop, PlayerOutputHandsOutBuffersEvenlyAtTheRealPace) {
    PlayTone();
    auto entry = capture::playerOutput();
    ASSERT_TRUE(entry);
    // The player's output device is opened directly, with no Form1 involved.
    auto device = entry->open();
    ASSERT_NE(device, nullptr);
    capture::Buffer b{};
    // The first buffer is awaited before the clock starts, so start-up time is not counted.
    ASSERT_EQ(device->waitForBuffer(b, std::chrono::seconds(2)), capture::Wait::Filled);
    QElapsedTimer clock;
    clock.start();
    double closest = 1e9;
    qint64 last = 0;
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(device->waitForBuffer(b, std::chrono::seconds(2)), capture::Wait::Filled);
        closest = std::min(closest, (clock.nsecsElapsed() - last) / 1e6);
        last = clock.nsecsElapsed();
    }
    // A buffer of 256 samples at 11025 Hz lasts about 23 ms; a gap under 19 ms would mean two
    // buffers came together.
    EXPECT_GE(closest, 19.0) << "no two buffers at once";
    // 40 buffers should take 40 * 256 * 1000 / 11025 = 928 ms, give or take 250 ms.
    EXPECT_NEAR(clock.elapsed(), 40 * 256 * 1000 / 11025, 250) << "the real-time pace";
}

// Mode 9 takes the covers from the window's cover elements and keeps albumss in step.
TEST_F(CaptureLoop, CoversComeFromTheWindowsCoverElements) {
    const auto form = Make();
    QImage front(40, 30, QImage::Format_RGB32), back(10, 10, QImage::Format_RGB32);
    front.fill(qRgb(200, 30, 30));
    back.fill(qRgb(30, 30, 200));
    // A 40 by 30 red front and a 10 by 10 blue back; mode 9 makes albumss the front picture, at
    // the front's size.
    form->View().AlbumCover.setPicture(front);
    form->View().AlbumCoverB.setPicture(back);
    form->Visualizer().State().Visnum = 9;
    form->Visualizer().Draw();
    EXPECT_EQ(form->View().albumss.pictureKey(), form->View().AlbumCover.pictureKey());
    EXPECT_EQ(form->View().albumss.width(), 40);
    EXPECT_EQ(form->View().albumss.height(), 30);
    const QImage& left = form->View().picleft.surface();
    // Red at row 5 inside the 30-row front, blue further down at row 45, and black at row 65, past
    // both.
    EXPECT_EQ(left.pixel(5, 5) & 0xFFFFFF, qRgb(200, 30, 30) & 0xFFFFFF);
    EXPECT_EQ(left.pixel(5, 45) & 0xFFFFFF, qRgb(30, 30, 200) & 0xFFFFFF) << "back cover below";
    EXPECT_EQ(left.pixel(5, 65) & 0xFFFFFF, 0u);
}
