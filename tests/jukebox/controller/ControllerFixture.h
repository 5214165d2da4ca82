// The controller with a scripted player behind its link and a recording view: a jukebox of
// untagged songs whose rules the tests drive through the controller's verbs.
#pragma once

#include "jukebox/controller/Controller.h"
#include "platform/messages/PlayerMessageTable.h"
#include "tests/jukebox/controller/RecordingView.h"
#include "tests/support/RecordingPlayerLink.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace kj::test {

namespace fs = std::filesystem;
namespace pm = win::player;
using browser::Command;
using Calls = std::vector<std::string>;

inline std::string Cmd(std::int64_t id) {
    return "command " + std::to_string(id);
}

inline std::string SetCurrent(std::int64_t n) {
    return "user " + std::to_string(n) + " " + std::to_string(pm::kSetCurrent);
}

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("kj-controller-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_ / "music");
    }
    void TearDown() override {
        control_.reset();
        fs::remove_all(folder_);
    }

    // A jukebox of `songs` untagged files ("Ann-Song <n>.mp3": the cards show the names) with
    // the settings `ini`; the player plays entry 0.
    void Make(int songs, const std::string& ini = {}, bool start = true) {
        std::ofstream(folder_ / "jukebox.ini") << ini;
        control_.reset();
        view_ = {};
        auto link = std::make_unique<RecordingPlayerLink>();
        for (int i = 1; i <= songs; ++i) {
            const fs::path song = folder_ / "music" / ("Ann-Song " + std::to_string(i) + ".mp3");
            std::ofstream(song) << "no tags";
            link->player.playlist.push_back(song.string());
        }
        link_ = link.get();
        control_ = std::make_unique<Controller>(view_, std::move(link), folder_, start);
        Jukebox& m = control_->Model();
        for (const std::string& song : link_->player.playlist)
            m.PlayList1.addItem(song);
        if (songs > 0)
            m.PlayList1.setCurrentIndex(0);
        m.OldTitle = link_->TitleNow();
        link_->calls.clear();
        view_.calls.clear();
    }
    Jukebox& Model() { return control_->Model(); }
    void Press(Command c, char digit = 0) { control_->Press({c, digit}); }
    // A tick of the poll and the player's answer to it.
    void Poll() {
        control_->PollTick();
        link_->AnswerPoll();
    }

    fs::path folder_;
    RecordingView view_;
    RecordingPlayerLink* link_ = nullptr;
    std::unique_ptr<Controller> control_;
};

} // namespace kj::test
