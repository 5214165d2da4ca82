// A jukebox in a venue: requests wait in a queue instead of cutting the song that plays, and with
// credits each request costs one, bought with the coin key. The rules live in venue/; here they
// meet the keys, the cards, the status line and the player.
#include "jukebox/controller/Controller.h"
#include "jukebox/library/PlayRequest.h"
#include "jukebox/statusline/StatusLine.h"
#include "platform/messages/PlayerMessageTable.h"

namespace kj {

void Controller::SetUpVenue() {
    const venue::VenueSettings& s = settings_.venue;
    // What the files could not give back is reported by the store: a reset or a lost request
    // must not pass unnoticed.
    model_.venue = venue::Venue(s, s.credits ? session_.LoadCredits() : 0);
    if (s.queue)
        for (venue::Request& r : session_.LoadQueue(model_.PlayList1.items()))
            model_.venue.Queue().Add(std::move(r));
    view_.ShowCounts(statusline::VenueCounts(model_.venue));
}

bool Controller::ChooseSong(library::Position entry) {
    const venue::VenueSettings& s = model_.venue.Settings();
    if (!s.queue && !s.credits)
        return true;
    const venue::Choice choice =
        model_.venue.Choose({entry, model_.PlayList1.item(int(entry))}, PlayingEntry());
    switch (choice) {
    case venue::Choice::PlayNow:
        VenueChanged(false);
        return true;
    case venue::Choice::Queued:
        VenueChanged(true);
        return false;
    case venue::Choice::AlreadyQueued:
    case venue::Choice::QueueFull:
    case venue::Choice::InsertCoin:
        ShowStatus(statusline::ChoiceMessage(choice), StatusFor::Moment);
        return false;
    }
    return false;
}

// Plays the first waiting request and puts the page on it; false when none waits.
bool Controller::PlayNextRequest() {
    const auto request = model_.venue.NextRequest();
    if (!request)
        return false;
    VenueChanged(false); // the page is rebuilt on the request next
    library::PlayEntry(player_->Messages(), request->entry, model_.PlayList1.count());
    // The page follows at once, and a round of the poll asked before this is not taken for the
    // end of the new song.
    FollowSongChange(player_->Title(), request->entry);
    return true;
}

// A song that ends with no request waiting is followed by a random song: with shuffle on, or
// with the queue's "FillWithRandom" on, so that a venue's music does not stop at the end.
bool Controller::RandomAtSongEnd() const {
    const venue::VenueSettings& s = model_.venue.Settings();
    return model_.Shuffle != kFalse || (s.queue && s.fillWithRandom);
}

void Controller::InsertCoin() {
    if (model_.venue.Coin())
        VenueChanged(false);
}

// The changed queue and credits kept in their files and shown; with `showPlaces`, the cards are
// rebuilt with the places in the queue.
void Controller::VenueChanged(bool showPlaces) {
    // A save that fails leaves the old file whole and is reported; the jukebox plays on.
    if (model_.venue.Settings().queue)
        session_.SaveQueue(model_.venue.Queue().Requests());
    if (model_.venue.Settings().credits)
        session_.SaveCredits(model_.venue.Credits());
    view_.ShowCounts(statusline::VenueCounts(model_.venue));
    if (showPlaces && model_.PageStart() >= 0)
        model_.PlayList1.setCurrentIndex(int(model_.PageStart()));
}

// The entry the player plays or holds paused; none when it is stopped.
std::optional<library::Position> Controller::PlayingEntry() const {
    if (!model_.venue.Settings().queue)
        return std::nullopt;
    const library::PlayerSenders player = player_->Messages();
    if (player.user(0, win::player::kPlaying) == win::player::state::kStopped)
        return std::nullopt;
    return player.user(0, win::player::kCurrent);
}

} // namespace kj
