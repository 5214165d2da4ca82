// Requests that come from elsewhere than the keys (the phone page): the same venue rules, the
// same queue and cards, and the staff's verbs over the queue and the credits.
#include "jukebox/controller/Controller.h"
#include "jukebox/library/PlayRequest.h"

namespace kj {

std::optional<venue::Choice> Controller::RequestSong(const std::string& path, bool paidElsewhere) {
    entries_.Update(model_.PlayList1.items());
    const auto entry = entries_.Of(path);
    if (!entry)
        return std::nullopt;
    const venue::VenueSettings& s = model_.venue.Settings();
    const bool venue = s.queue || s.credits;
    const venue::Choice choice =
        venue ? model_.venue.Choose({*entry, path}, PlayingEntry(), paidElsewhere)
              : venue::Choice::PlayNow;
    if (choice == venue::Choice::PlayNow) {
        if (venue)
            VenueChanged(false);
        library::PlayEntry(player_->Messages(), *entry, model_.PlayList1.count());
        FollowSongChange(player_->Title(), *entry);
    } else if (choice == venue::Choice::Queued) {
        VenueChanged(true);
    }
    return choice;
}

void Controller::SkipSong() {
    RunCommand({browser::Command::NextSong});
}

bool Controller::RemoveRequest(std::size_t place) {
    if (!model_.venue.Queue().RemoveAt(place))
        return false;
    CheckHandOver();
    VenueChanged(true);
    return true;
}

void Controller::ClearRequests() {
    model_.venue.Queue().Clear();
    CheckHandOver();
    VenueChanged(true);
}

bool Controller::GiveCredits(std::int64_t count) {
    if (!model_.venue.AddCredits(count))
        return false;
    VenueChanged(false);
    return true;
}

} // namespace kj
