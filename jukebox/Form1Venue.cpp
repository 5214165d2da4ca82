// A jukebox in a venue: requests wait in a queue instead of cutting the song that plays, and
// with credits each request costs one, bought with the coin key. The rules live in venue/; here
// they are wired to the keys, the cards, the status line and the player.
#include "jukebox/Form1.h"
#include "jukebox/core/SettingValues.h"
#include "jukebox/library/PlayRequest.h"
#include "jukebox/venue/VenueFiles.h"
#include "jukebox/winamp/WinAMPFE.h"
#include "platform/messages/PlayerMessages.h"

namespace kj {

void Form1::SetUpVenue() {
    const auto setting = [this](const char* key) {
        return ReadSetting("Kestrivane", key, kStartupCapacity);
    };
    venue::VenueSettings s;
    s.queue = SwitchFromText(setting("Queue"));
    s.maxQueue = std::size_t(CountFromText(setting("MaxQueue"), venue::kDefaultMaxQueue));
    s.credits = SwitchFromText(setting("Credits"));
    s.songsPerCoin = CountFromText(setting("SongsPerCoin"), venue::kDefaultSongsPerCoin);
    venue_ =
        venue::Venue(s, s.credits ? venue::LoadCredits(ProgramFolder() / venue::kCreditsFile) : 0);
    if (s.queue)
        for (venue::Request& r :
             venue::LoadQueue(ProgramFolder() / venue::kQueueFile, PlayList1.items(), s.maxQueue))
            venue_.Queue().Add(std::move(r));
    SetVenueCounts(venue_.StatusText());
}

bool Form1::ChooseSong(library::Position entry) {
    const venue::VenueSettings& s = venue_.Settings();
    if (!s.queue && !s.credits)
        return true;
    const venue::Choice choice = venue_.Choose({entry, PlayList1.item(int(entry))}, PlayingEntry());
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
        ShowStatus(venue::ChoiceMessage(choice));
        timKillStatus.setEnabled(true);
        return false;
    }
    return false;
}

bool Form1::PlayNextRequest() {
    const auto request = venue_.NextRequest();
    if (!request)
        return false;
    VenueChanged(false); // the page is rebuilt on the request next
    library::PlayEntry(Winamp(), request->entry, PlayList1.count());
    // The page follows at once, and a round of the poll asked before this is not taken for
    // the end of the new song.
    FollowSongChange(winamp::GetWinampTitle(win::HWND(WinAMPhWnd)), request->entry);
    return true;
}

void Form1::InsertCoin() {
    if (venue_.Coin())
        VenueChanged(false);
}

void Form1::VenueChanged(bool showPlaces) {
    // A save that fails leaves the old file whole and is reported; the jukebox plays on.
    if (venue_.Settings().queue) {
        const auto file = ProgramFolder() / venue::kQueueFile;
        if (!venue::SaveQueue(file, venue_.Queue().Requests()))
            ReportUnsaved(file);
    }
    if (venue_.Settings().credits) {
        const auto file = ProgramFolder() / venue::kCreditsFile;
        if (!venue::SaveCredits(file, venue_.Credits()))
            ReportUnsaved(file);
    }
    SetVenueCounts(venue_.StatusText());
    // The cards show the places in the queue.
    if (showPlaces && PageStart() >= 0)
        PlayList1.setCurrentIndex(int(PageStart()));
}

std::optional<library::Position> Form1::PlayingEntry() const {
    if (!venue_.Settings().queue)
        return std::nullopt;
    const library::PlayerMessages player = Winamp();
    if (player.user(0, win::player::kPlaying) == win::player::state::kStopped)
        return std::nullopt;
    return player.user(0, win::player::kCurrent);
}

void Form1::SetVenueCounts(const std::string& counts) {
    const std::string message = StatusShown();
    venueCounts_ = counts;
    ShowStatus(message);
}

} // namespace kj
