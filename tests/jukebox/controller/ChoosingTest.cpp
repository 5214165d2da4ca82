// How a guest chooses, through the controller alone: the frame's time, the typed number on the
// status line, the page that waits for the keys to rest. A scripted player and a recording view.
#include "jukebox/controller/Controller.h"
#include "tests/jukebox/controller/RecordingView.h"
#include "tests/support/RecordingPlayerLink.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kj;
using browser::Command;
using namespace std::chrono_literals;

namespace {

constexpr int kDown = 40, kEnter = 13;

class ChoosingTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("kj-choosing-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_ / "music");
    }
    void TearDown() override {
        control_.reset();
        fs::remove_all(folder_);
    }
    // 25 untagged songs ("Ann-Song <n>.mp3"), the player on entry 0, the keys down=40 and
    // enter=13 mapped, time standing still until a test moves it.
    void Make(const std::string& ini) {
        std::ofstream(folder_ / "jukebox.ini") << ini;
        view_ = {};
        auto link = std::make_unique<test::RecordingPlayerLink>();
        for (int i = 1; i <= 25; ++i) {
            const fs::path song = folder_ / "music" / ("Ann-Song " + std::to_string(i) + ".mp3");
            std::ofstream(song) << "no tags";
            link->player.playlist.push_back(song.string());
        }
        link_ = link.get();
        control_ = std::make_unique<Controller>(view_, std::move(link), folder_, false);
        control_->SetClock([this] { return now_; });
        Jukebox& m = control_->Model();
        m.UiDown = std::to_string(kDown);
        m.Jenter = std::to_string(kEnter);
        m.ReadKeyMap();
        for (const std::string& song : link_->player.playlist)
            m.PlayList1.addItem(song);
        m.PlayList1.setCurrentIndex(0);
        m.OldTitle = link_->TitleNow();
        view_.calls.clear();
    }
    void Poll() {
        control_->PollTick();
        link_->AnswerPoll();
    }

    fs::path folder_;
    test::RecordingView view_;
    test::RecordingPlayerLink* link_ = nullptr;
    std::unique_ptr<Controller> control_;
    std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::time_point{} + 1h;
};

TEST_F(ChoosingTest, CursorSecondsRestartsTheFramesTimeAtEveryKey) {
    Make(""); // as described: the key let go starts the one hide
    control_->KeyDown(kDown, 0, false);
    control_->KeyUp(kDown, 10);
    EXPECT_EQ(view_.calls, std::vector<std::string>{"hide soon"});

    Make("[Kestrivane]\nCursorSeconds=3.5\n");
    control_->KeyDown(kDown, 0, false);
    control_->KeyUp(kDown, 10);
    control_->KeyDown(kDown, 20, false);
    EXPECT_EQ(view_.calls, (std::vector<std::string>{"hide after", "hide after", "hide after"}));
    EXPECT_EQ(view_.frameSeconds, 3.5);
    EXPECT_TRUE(view_.frame) << "shown by the arrow";
}

TEST_F(ChoosingTest, ShowTypedNumberShowsTheDigitsAsTheyAreTyped) {
    for (const bool on : {false, true}) {
        Make(on ? "[Kestrivane]\nShowTypedNumber=1\n" : "");
        control_->Press({Command::Call});
        control_->Press({Command::Digit, '1'});
        control_->Press({Command::Digit, '7'});
        EXPECT_EQ(control_->Status(), on ? "Song number: 17" : "") << on;
        control_->Press({Command::Escape}); // the number is dropped: so is its line
        EXPECT_EQ(control_->Status(), "") << on;
        EXPECT_FALSE(view_.closed);
        control_->Press({Command::Call});
        control_->Press({Command::Digit, '3'});
        control_->Press({Command::Call}); // played: the line goes
        EXPECT_EQ(control_->Status(), "") << on;
        EXPECT_EQ(link_->player.current, 2) << on;
    }
}

TEST_F(ChoosingTest, FollowDelayKeepsThePageWhileTheGuestIsChoosing) {
    const struct {
        const char* ini;
        bool waits;
    } cases[] = {{"", false}, {"[Kestrivane]\nFollowDelaySeconds=4\n", true}};
    for (const auto& c : cases) {
        Make(c.ini);
        control_->Press({Command::NextPage}); // the guest looks at entries 5..14
        control_->Press({Command::Down});
        now_ += 1s;
        link_->player.current = 20; // the song ends and the next plays
        Poll();
        EXPECT_EQ(view_.nowTitle, "Song 21") << c.ini;
        EXPECT_EQ(control_->Model().PageStart(), c.waits ? 5 : 20) << c.ini;
        EXPECT_EQ(control_->Model().CurrentCard, c.waits ? 1 : 0) << c.ini;
        now_ += 2s; // 3 s since the key: still waiting
        Poll();
        EXPECT_EQ(control_->Model().PageStart(), c.waits ? 5 : 20) << c.ini;
        now_ += 2s;
        Poll();
        EXPECT_EQ(control_->Model().PageStart(), 20) << c.ini;
        EXPECT_EQ(control_->Model().CurrentCard, 0) << c.ini;
    }
}

} // namespace
