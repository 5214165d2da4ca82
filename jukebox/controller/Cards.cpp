// The page of ten cards, and a card played by enter or a click: one path for both.
#include "jukebox/browser/cards/SongCard.h"
#include "jukebox/controller/Controller.h"
#include "jukebox/library/PlayRequest.h"
#include "jukebox/venue/Venue.h"

namespace kj {

// Card i shows entry PageStart() + i, or nothing past the end; while the finder is open its
// list shows instead.
void Controller::RebuildPage() {
    if (finder_.Open()) {
        ShowFinderPage();
        return;
    }
    const library::Position start = model_.PageStart(), count = model_.PlayList1.count();
    for (int i = 0; i < kCardCount; ++i) {
        const library::Position p = start + i;
        browser::CardText& card = model_.Cards[std::size_t(i)];
        card = browser::ReadCard(
            p < 0 || p >= count ? std::string() : model_.PlayList1.item(int(p)), p, cardTags_);
        card.number = QString::fromStdString(
            venue::NumberWithPlace(card.number.toStdString(), model_.venue.Queue().PlaceOf(p)));
        view_.ShowCard(i, card);
    }
}

void Controller::Enter() {
    view_.ShowFrame();
    PlayCard(model_.CurrentCard);
}

// It moves the frame without showing it.
void Controller::ClickCard(int card) {
    if (model_.CardIsEmpty(card))
        return;
    view_.ShowSelection(card);
    model_.CurrentCard = std::int16_t(card);
    PlayCard(card);
}

// The finder's card of an artist or album opens it; a song's plays as on the library's page.
void Controller::PlayCard(int card) {
    if (model_.CardIsEmpty(card))
        return;
    std::optional<library::Position> entry = model_.PageStart() + card;
    if (finder_.Open()) {
        finder_.Select(card);
        const search::Item* item = finder_.ItemOn(card);
        const bool song = item && item->song;
        entry = finder_.Choose(card, *Searched(), entries_);
        if (!song) {
            ShowFinderPage();
            ShowFinderLine();
            return;
        }
        if (!entry) {
            ShowStatus("Not in the playlist", StatusFor::Moment);
            return;
        }
    }
    if (!ChooseSong(*entry))
        return; // it waits in the queue, or was refused
    library::PlayEntry(player_->Messages(), *entry, model_.PlayList1.count());
    ShowSelectedAsPlaying(*entry);
    ShowCoversOf(model_.PlayList1.item(int(*entry)));
}

void Controller::ShowCardAsPlaying(int card) {
    view_.ShowNowPlaying(model_.Cards[std::size_t(card)].title,
                         model_.Cards[std::size_t(card)].artist);
}

// The player's title is noted so the poll does not take this song for a change of its own.
void Controller::ShowSelectedAsPlaying(library::Position entry) {
    ShowCardAsPlaying(model_.CurrentCard);
    playerCurrent_ = entry;
    model_.OldTitle = player_->Title();
}

void Controller::ShowEntryAsPlaying(library::Position entry) {
    if (entry < 0 || entry >= model_.PlayList1.count())
        return;
    const browser::CardText card =
        browser::ReadCard(model_.PlayList1.item(int(entry)), entry, cardTags_);
    view_.ShowNowPlaying(card.title, card.artist);
}

// A song the player moved to: the frame goes to card 0, the first of the page that starts at it.
// The finder's list stays where it is; only the now-playing lines follow.
void Controller::ShowPageStartAsPlaying() {
    if (finder_.Open()) {
        ShowEntryAsPlaying(model_.PageStart());
        libraryCard_ = 0;
        return;
    }
    view_.ShowSelection(0);
    model_.CurrentCard = 0;
    ShowCardAsPlaying(0);
    view_.HideFrameSoon();
}

void Controller::ShowCoversOf(const std::string& songPath) {
    view_.ShowCovers(songPath, cardTags_.read(songPath).album);
}

} // namespace kj
