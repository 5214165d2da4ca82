// A jukebox in a venue: requests wait in a queue instead of cutting the song that plays, and
// with credits each request costs one, bought with the coin key. The rules live in venue/; here
// they are wired to the keys, the cards, the status line and the player.
#include "jukebox/Form1.h"
#include "jukebox/library/PlayRequest.h"
#include "jukebox/statusline/StatusLine.h"
#include "jukebox/winamp/WinAMPFE.h"
#include "platform/messages/PlayerMessages.h"

namespace kj {

void Form1::SetUpVenue() {
    const venue::VenueSettings& s = settings_.venue;
    // What the files could not give back is reported by the store: a reset or a lost request
    // must not pass unnoticed.
    model_.venue = venue::Venue(s, s.credits ? session_.LoadCredits() : 0);
    if (s.queue)
        for (venue::Request& r : session_.LoadQueue(model_.PlayList1.items()))
            model_.venue.Queue().Add(std::move(r));
    SetVenueCounts(statusline::VenueCounts(model_.venue));
}

bool Form1::ChooseSong(library::Position entry) {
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
        ShowStatus(statusline::ChoiceMessage(choice));
        screen_.timKillStatus.setEnabled(true);
        return false;
    }
    return false;
}

bool Form1::PlayNextRequest() {
    const auto request = model_.venue.NextRequest();
    if (!request)
        return false;
    VenueChanged(false); // the page is rebuilt on the request next
    library::PlayEntry(Winamp(), request->entry, model_.PlayList1.count());
    // The page follows at once, and a round of the poll asked before this is not taken for
    // the end of the new song.
    FollowSongChange(winamp::GetWinampTitle(win::HWND(WinAMPhWnd)), request->entry);
    return true;
}

bool Form1::RandomAtSongEnd() const {
    const venue::VenueSettings& s = model_.venue.Settings();
    return model_.Shuffle != kFalse || (s.queue && s.fillWithRandom);
}

void Form1::InsertCoin() {
    if (model_.venue.Coin())
        VenueChanged(false);
}

void Form1::VenueChanged(bool showPlaces) {
    // A save that fails leaves the old file whole and is reported; the jukebox plays on.
    if (model_.venue.Settings().queue)
        session_.SaveQueue(model_.venue.Queue().Requests());
    if (model_.venue.Settings().credits)
        session_.SaveCredits(model_.venue.Credits());
    SetVenueCounts(statusline::VenueCounts(model_.venue));
    // The cards show the places in the queue.
    if (showPlaces && model_.PageStart() >= 0)
        model_.PlayList1.setCurrentIndex(int(model_.PageStart()));
}

std::optional<library::Position> Form1::PlayingEntry() const {
    if (!model_.venue.Settings().queue)
        return std::nullopt;
    const library::PlayerMessages player = Winamp();
    if (player.user(0, win::player::kPlaying) == win::player::state::kStopped)
        return std::nullopt;
    return player.user(0, win::player::kCurrent);
}

void Form1::SetVenueCounts(const std::string& counts) {
    screen_.lblCounts.setCaption(QString::fromStdString(counts));
}

} // namespace kj
