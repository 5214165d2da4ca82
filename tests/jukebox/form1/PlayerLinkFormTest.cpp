// The window talks to the player through its link alone: a scripted player in its place sees
// every command a key or a click gives, and nothing goes to a real window.
#include "jukebox/Form1.h"
#include "platform/messages/PlayerMessageTable.h"
#include "tests/support/OffscreenApp.h"
#include "tests/support/RecordingPlayerLink.h"

#include <QApplication>
#include <QKeyEvent>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kj;

namespace {

// SetUp writes 25 untagged files and gives their paths both to the recording link's player and to
// PlayList1. The link is handed to Form1 as the window's only route to the player.
class PlayerLinkFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("kj-link-form-" + std::to_string(::getpid()));
        app_ = kj::test::OffscreenApp(root_, "player_link_form_test");
    }
    static void TearDownTestSuite() {
        app_.reset();
        fs::remove_all(root_);
    }

    void SetUp() override {
        // Files without tags: each card shows its file's name.
        fs::create_directories(root_ / "music");
        auto link = std::make_unique<test::RecordingPlayerLink>();
        for (int i = 1; i <= 25; ++i) {
            const fs::path song = root_ / "music" / ("song" + std::to_string(i) + ".mp3");
            std::ofstream(song) << "no tags";
            link->player.playlist.push_back(song.string());
        }
        // The raw pointer is taken before the unique_ptr is moved into the window, which then owns
        // the link. link_ stays valid as long as form_.
        link_ = link.get();
        form_ = std::make_unique<Form1>(
            Form1Options{root_, root_, false, nullptr, nullptr, std::move(link)});
        Jukebox& m = form_->Model();
        // Key codes are given as text and match the Qt keys pressed below; Qt::Key_R is 82, for
        // example. ReadKeyMap must run after these are set, or the map keeps the earlier codes.
        m.Jenter = "13", m.RepeatToggle = "82", m.JPause = "80", m.Nextsong = "88",
        m.Prevsong = "90", m.Callbutton = "67";
        m.ReadKeyMap();
        for (const std::string& song : link_->player.playlist)
            m.PlayList1.addItem(song);
        m.PlayList1.setCurrentIndex(0);
        form_->show();
        QApplication::processEvents();
    }

    // sendEvent delivers synchronously, so the link has recorded every call by the time Press
    // returns.
    void Press(int qtKey) {
        QKeyEvent down(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(form_.get(), &down);
        QKeyEvent up(QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(form_.get(), &up);
    }

    // Being static inline, these members need no definitions outside the class.
    static inline std::unique_ptr<QApplication> app_;
    static inline fs::path root_;
    test::RecordingPlayerLink* link_ = nullptr;
    std::unique_ptr<Form1> form_;
};

using Calls = std::vector<std::string>;

TEST_F(PlayerLinkFormTest, KeysReachThePlayerThroughTheLink) {
    namespace pm = win::player;
    const struct {
        int key;
        Calls sent;
    } cases[] = {
        {Qt::Key_R, {"command " + std::to_string(pm::kRepeat)}},
        {Qt::Key_P, {"command " + std::to_string(pm::kPause)}},
        {Qt::Key_X, {"command " + std::to_string(pm::kNext)}},
        {Qt::Key_Z, {"command " + std::to_string(pm::kPrevious)}},
    };
    for (const auto& c : cases) {
        // Clearing the calls makes Sent() hold only the commands caused by this one key.
        link_->calls.clear();
        Press(c.key);
        EXPECT_EQ(link_->Sent(), c.sent) << c.key;
    }
}

TEST_F(PlayerLinkFormTest, EnterPlaysTheCardThroughTheLinkAndReadsItsTitleThere) {
    // Card 5 stands for playlist entry 5, counted from zero, which is the sixth file. The player
    // ends on index 5, and OldTitle is read back through the link.
    form_->Model().CurrentCard = 5; // entry 5
    link_->calls.clear();
    Press(Qt::Key_Return);
    EXPECT_EQ(link_->Sent(), (Calls{"user 6 121", "command 40044"}));
    EXPECT_EQ(link_->player.current, 5);
    EXPECT_EQ(form_->Model().OldTitle.text(), link_->player.playlist[5]);
}

TEST_F(PlayerLinkFormTest, TypedNumberJumpsThroughTheLink) {
    // C, 2, 5, C types the number 25. Counted from zero, that is entry 24, the last of the 25
    // files.
    link_->calls.clear();
    for (int key : {Qt::Key_C, Qt::Key_2, Qt::Key_5, Qt::Key_C})
        Press(key);
    // The last entry is reached through the end of the playlist.
    EXPECT_EQ(link_->Sent(), (Calls{"command 40158", "command 100"}));
    EXPECT_EQ(form_->Model().PageStart(), 24);
    EXPECT_EQ(form_->Model().OldTitle.text(), link_->player.playlist[24]);
}

} // namespace
