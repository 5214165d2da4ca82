#include "jukebox/controller/Controller.h"

#include "jukebox/core/Settings.h"

#include <cstdio>
#include <utility>

namespace kj {

Controller::Controller(JukeboxView& view, std::unique_ptr<winamp::PlayerLink> player,
                       std::filesystem::path programFolder, bool start)
    : view_(view), player_(std::move(player)), programFolder_(std::move(programFolder)),
      start_(start) {
    model_.PlayList1.onCurrentChanged([this](int) { RebuildPage(); });
    player_->OnPollReply([this](const winamp::PollQuery& query, const winamp::PollReply& reply) {
        OnPoll(query, reply);
    });
}

Controller::~Controller() = default;

std::filesystem::path Controller::SettingsPath() const {
    return kj::SettingsPath(programFolder_);
}

std::string Controller::ReadSetting(std::string_view section, std::string_view key,
                                    std::size_t capacity) const {
    dirty_.setText(kj::ReadSetting(SettingsPath(), section, key, capacity));
    return dirty_.text();
}

void Controller::ShowStatus(const std::string& text, StatusFor lasts) {
    status_ = text;
    view_.ShowStatus(status_, lasts);
}

void Controller::ReportUnsaved(const std::filesystem::path& file) {
    std::fprintf(stderr, "Kestrivane Jukebox: could not save %s\n", file.c_str());
}

} // namespace kj
