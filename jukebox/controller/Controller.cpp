/*
 * Builds the controller, then routes each change of the playlist's current entry to a page rebuild
 * and each poll reply to OnPoll; ShowStatus keeps the shown text.
 */
#include "jukebox/controller/Controller.h"

#include "jukebox/core/Settings.h"

#include <utility>

namespace kj {

// settings_ reads from programFolder_, which is declared before it and so already set; reordering
// those members would read an empty path.
Controller::Controller(JukeboxView& view, std::unique_ptr<winamp::PlayerLink> player,
                       std::filesystem::path programFolder, bool start)
    : view_(view), player_(std::move(player)), programFolder_(std::move(programFolder)),
      start_(start), settings_(JukeboxSettings::Read(kj::SettingsPath(programFolder_))),
      session_(programFolder_) {
    model_.PlayList1.onCurrentChanged([this](int) { RebuildPage(); });
    player_->OnPollReply([this](const winamp::PollQuery& query, const winamp::PollReply& reply) {
        OnPoll(query, reply);
    });
}

Controller::~Controller() = default;

void Controller::ShowStatus(const std::string& text, StatusFor lasts) {
    // Kept so Status() and Connect's ShowStatus(status_) can show it again.
    status_ = text;
    view_.ShowStatus(status_, lasts);
}

} // namespace kj
