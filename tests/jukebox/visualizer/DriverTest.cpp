// The visualizer's driver without a window: it captures what a real winamp.exe plays (device 0,
// the player's output) onto plain image panes, and a recording window runs the paced ticks it
// asks for as the jukebox's window does.
#include "jukebox/visualizer/Driver.h"

#include "jukebox/visualizer/ImagePane.h"
#include "platform/capture/PlayerOutput.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/TestMedia.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace kj;
using namespace kj::visualizer;

namespace {

constexpr win::WPARAM kPlay = 40045, kRepeat = 40022;
constexpr Paced kEffects[] = {Paced::Timer1, Paced::Timer2, Paced::TL, Paced::TR,
                              Paced::timbubcheck};

bool IsOn(const Timers& on, Paced effect) {
    switch (effect) {
    case Paced::Timer1:
        return on.Timer1;
    case Paced::Timer2:
        return on.Timer2;
    case Paced::TL:
        return on.TL;
    case Paced::TR:
        return on.TR;
    case Paced::timbubcheck:
        return on.timbubcheck;
    case Paced::Poll:
        break;
    }
    return false;
}

// The window's side, recorded: the effect timers it shows, and per paced round what was due and
// what its timers showed as the round began.
struct Window {
    struct Round {
        PacedTicks due;
        Timers shownBefore;
    };

    DriverWindow hooks() {
        return {
            .noDevices = [this] { ++noDevices; },
            .deviceDidNotOpen = [this] { ++didNotOpen; },
            .pace = [this](bool on) { paced = on; },
            .runPaced =
                [this](PacedTicks due) {
                    rounds.push_back({due, shown});
                    if (onRound)
                        onRound();
                    // As the window's timers: one switched off by an earlier tick stays still.
                    for (Paced effect : kEffects)
                        if (isDue(due, effect) && driver->Capturing() && IsOn(shown, effect))
                            driver->Tick(effect);
                    return driver->Capturing();
                },
            .showEffects = [this](const Timers& on) { shown = on; },
            .showScroller = [](const QImage&) {},
            .bootTailMayRun = [this] { return bootTailMayRun; },
        };
    }

    Driver* driver = nullptr;
    int noDevices = 0, didNotOpen = 0;
    bool paced = false;
    bool bootTailMayRun = true;
    Timers shown;
    std::vector<Round> rounds;
    std::function<void()> onRound;
};

class DriverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "driver_test";
        static char* argv[] = {name, nullptr};
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    static void TearDownTestSuite() { app_.reset(); }

    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        Restart();
    }
    void TearDown() override {
        driver_.reset();
        if (HasFailure())
            std::fprintf(stderr, "player log:\n%s\n", player_->log().c_str());
    }

    // A fresh driver and window; with `player`, a fresh player too.
    void Restart(bool player = true) {
        driver_.reset();
        window_ = {};
        if (player) {
            player_.reset();
            player_ = std::make_unique<test::PlayerProcess>(); // the private runtime folder
        }
        driver_ = std::make_unique<Driver>(window_.hooks(), left_, right_, cover_, cover_);
        window_.driver = driver_.get();
    }

    void PlayTone() {
        ASSERT_NE(player_->start(), -1);
        ASSERT_NE(player_->hwnd(), 0u) << player_->log();
        player_->add(test::TestMedia().tone);
        player_->command(kRepeat);
        player_->command(kPlay);
    }

    // Runs the event loop for `ms`, or until `done` holds.
    static void Pump(
        int ms, const std::function<bool()>& done = [] { return false; }) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms && !done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }

    static std::unique_ptr<QGuiApplication> app_;
    std::unique_ptr<test::PlayerProcess> player_;
    ImagePane left_{QSize(200, 300), 2}, right_{QSize(200, 300), 2};
    QImage cover_;
    Window window_;
    std::unique_ptr<Driver> driver_;
};
std::unique_ptr<QGuiApplication> DriverTest::app_;

// Mode 8 switches the bubble painters from tick to tick: whatever a round's ticks switch, the
// next round's ticks are the effects shown as it began, the poll is in every one, and once
// capture has stopped no round follows.
TEST_F(DriverTest, EachBufferFiresThePacedTicksOnAtItsArrival) {
    PlayTone();
    VisualizerState& state = driver_->State();
    state.Visnum = 8;
    // A band of 2 x 200 pixels crossed in 20 steps: the painters hand over within a second.
    state.xColor = 1;
    state.xSpeed = 20;
    QImage band(100, 20, QImage::Format_RGB32);
    band.fill(qRgb(40, 200, 90));
    driver_->SetUpColourBand(band);
    ASSERT_EQ(state.L, 400);
    driver_->Start();
    ASSERT_TRUE(driver_->Capturing());
    EXPECT_EQ(driver_->Devices().front(), capture::kPlayerOutputName);
    EXPECT_TRUE(window_.paced);
    Pump(2500, [&] { return window_.rounds.size() >= 60; });
    driver_->StopCapture();
    EXPECT_FALSE(window_.paced);
    const std::size_t rounds = window_.rounds.size();
    ASSERT_GE(rounds, 30u);
    bool painterSwitched = false;
    for (std::size_t i = 0; i < rounds; ++i) {
        const auto& [due, shown] = window_.rounds[i];
        EXPECT_TRUE(isDue(due, Paced::Poll)) << "round " << i;
        for (Paced effect : kEffects)
            EXPECT_EQ(isDue(due, effect), IsOn(shown, effect))
                << "round " << i << ", effect " << static_cast<int>(effect);
        if (i > 0)
            painterSwitched |= isDue(due, Paced::TR) != isDue(window_.rounds[i - 1].due, Paced::TR);
    }
    EXPECT_TRUE(painterSwitched) << "the painters handed over during the run";
    Pump(400);
    EXPECT_EQ(window_.rounds.size(), rounds) << "nothing is paced after the stop";
}

// A device that stops delivering, for a while (the player stopped) or for good (killed): it is
// closed, the effects stop, the panes go black, the boot's last step runs, and nothing of the
// state moves after that.
TEST_F(DriverTest, ADeviceThatStopsDeliveringIsDroppedAndTheStateStandsStill) {
    for (int signal : {SIGSTOP, SIGKILL}) {
        SCOPED_TRACE(signal == SIGSTOP ? "stopped" : "killed");
        Restart();
        PlayTone();
        driver_->State().Visnum = 5;
        driver_->State().BubbleX[0] = -7;
        driver_->Start();
        ASSERT_TRUE(driver_->Capturing());
        Pump(5000, [&] { return window_.rounds.size() >= 20; });
        ASSERT_TRUE(window_.shown.Timer1) << "mode 5 runs the colour cycler";
        ::kill(player_->pid(), signal);
        Pump(6000, [&] { return !driver_->Capturing(); });
        if (signal == SIGSTOP)
            ::kill(player_->pid(), SIGCONT);
        EXPECT_FALSE(driver_->Capturing());
        EXPECT_FALSE(window_.paced);
        EXPECT_EQ(window_.shown, Timers{}) << "every effect stopped";
        EXPECT_EQ(left_.image().pixel(10, 10) & 0xFFFFFF, 0u) << "the panes go black";
        EXPECT_EQ(right_.image().pixel(10, 10) & 0xFFFFFF, 0u);
        Pump(100);
        EXPECT_GE(driver_->State().BubbleX[0], 0) << "the boot's last step follows the drop";
        const VisualizerState before = driver_->State();
        const std::size_t rounds = window_.rounds.size();
        Pump(500);
        const VisualizerState& after = driver_->State();
        EXPECT_EQ(window_.rounds.size(), rounds);
        EXPECT_EQ(after.AlbumX, before.AlbumX);
        EXPECT_EQ(after.visColorX1, before.visColorX1);
        EXPECT_EQ(after.BubbleX, before.BubbleX);
        EXPECT_EQ(after.BubbleY, before.BubbleY);
        EXPECT_EQ(window_.noDevices, 0);
    }
}

// The boot's last step (the first bubble's offset) waits until capture has stopped and the
// handler that stopped it has returned, and runs only when the window lets it.
TEST_F(DriverTest, TheBootsLastStepFollowsTheStop) {
    PlayTone();
    for (bool mayRun : {true, false}) {
        SCOPED_TRACE(mayRun ? "may run" : "program ending");
        Restart(false);
        window_.bootTailMayRun = mayRun;
        driver_->State().BubbleX[0] = -7;
        std::optional<float> insideTheStop;
        window_.onRound = [&] {
            if (window_.rounds.size() == 5) {
                driver_->StopCapture();
                insideTheStop = driver_->State().BubbleX[0];
            }
        };
        driver_->Start();
        ASSERT_TRUE(driver_->Capturing());
        Pump(3000, [&] { return !driver_->Capturing(); });
        ASSERT_TRUE(insideTheStop);
        EXPECT_EQ(*insideTheStop, -7) << "not inside the handler that stopped capture";
        Pump(100);
        const float x = driver_->State().BubbleX[0];
        if (mayRun) {
            EXPECT_GE(x, 0);
            EXPECT_LT(x, 200 / 2.0) << "half the right pane's outer width";
        } else {
            EXPECT_EQ(x, -7);
        }
    }
}

TEST_F(DriverTest, NoDeviceAtAllLeavesTheBootsLastStepOut) {
    ::setenv("SDL_AUDIODRIVER", "kj-no-such-driver", 1); // and no player runs
    driver_->State().BubbleX[0] = -7;
    driver_->Start();
    Pump(100);
    EXPECT_TRUE(driver_->Devices().empty());
    EXPECT_EQ(window_.noDevices, 1);
    EXPECT_FALSE(driver_->Capturing());
    EXPECT_FALSE(window_.paced);
    EXPECT_EQ(driver_->State().BubbleX[0], -7);
}

} // namespace
