// A jukebox in a venue: requests wait in a queue instead of cutting the song that plays, and
// with credits each request costs one, bought with the coin key. The rules live in venue/; here
// they are wired to the keys, the cards, the status line and the player.
#include "jukebox/Form1.h"
#include "jukebox/core/SettingValues.h"
#include "jukebox/library/PlayRequest.h"
#include "jukebox/venue/VenueFiles.h"
#include "jukebox/winamp/WinAMPFE.h"
#include "platform/messages/PlayerMessageTable.h"

#include <cstdio>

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
    s.fillWithRandom = SwitchFromText(setting("FillWithRandom"));
    // What the files could not give back is said once, here: a reset or a lost request must
    // not pass unnoticed.
    const auto report = [](const std::string& problem) {
        if (!problem.empty())
            std::fprintf(stderr, "Kestrivane Jukebox: %s\n", problem.c_str());
    };
    std::int64_t credits = 0;
    if (s.credits) {
        venue::LoadedCredits loaded = venue::LoadCredits(ProgramFolder() / venue::kCreditsFile);
        report(loaded.problem);
        credits = loaded.credits;
    }
    model_.venue = venue::Venue(s, credits);
    if (s.queue) {
        venue::LoadedQueue loaded =
            venue::LoadQueue(ProgramFolder() / venue::kQueueFile, model_.PlayList1.items());
        report(loaded.problem);
        for (venue::Request& r : loaded.requests)
            model_.venue.Queue().Add(std::move(r));
    }
    SetVenueCounts(model_.venue.StatusText());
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
        ShowStatus(venue::ChoiceMessage(choice));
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
    if (model_.venue.Settings().queue) {
        const auto file = ProgramFolder() / venue::kQueueFile;
        if (!venue::SaveQueue(file, model_.venue.Queue().Requests()))
            ReportUnsaved(file);
    }
    if (model_.venue.Settings().credits) {
        const auto file = ProgramFolder() / venue::kCreditsFile;
        if (!venue::SaveCredits(file, model_.venue.Credits()))
            ReportUnsaved(file);
    }
    SetVenueCounts(model_.venue.StatusText());
    // The cards show the places in the queue.
    if (showPlaces && model_.PageStart() >= 0)
        model_.PlayList1.setCurrentIndex(int(model_.PageStart()));
}

std::optional<library::Position> Form1::PlayingEntry() const {
    if (!model_.venue.Settings().queue)
        return std::nullopt;
    const library::PlayerSenders player = Winamp();
    if (player.user(0, win::player::kPlaying) == win::player::state::kStopped)
        return std::nullopt;
    return player.user(0, win::player::kCurrent);
}

void Form1::SetVenueCounts(const std::string& counts) {
    screen_.lblCounts.setCaption(QString::fromStdString(counts));
}

} // namespace kj
