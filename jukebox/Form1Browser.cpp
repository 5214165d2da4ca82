// The song browser: the page of ten cards, a click or enter that plays a card, the covers of the
// album playing, and the frame that marks the selected card.
#include "jukebox/Form1.h"
#include "jukebox/browser/cards/CoverPictures.h"
#include "jukebox/browser/cards/Covers.h"
#include "jukebox/browser/cards/SongCard.h"
#include "jukebox/id3/Windows1252.h"
#include "jukebox/library/PlayRequest.h"
#include "jukebox/winamp/PlayerLink.h"

namespace kj {

// The page rebuild: card i shows entry PageStart() + i, or nothing past the end.
void Form1::on_PlayList1_currentChanged(int) {
    const library::Position start = model_.PageStart(), count = model_.PlayList1.count();
    for (int i = 0; i < kCardCount; ++i) {
        const library::Position p = start + i;
        Getid3tag(p < 0 || p >= count ? std::string() : model_.PlayList1.item(int(p)), i);
        RepaintCard(i);
    }
}

void Form1::Getid3tag(const std::string& Sfilename, int labelnum) {
    if (labelnum < 0 || labelnum >= kCardCount)
        return;
    browser::CardText& card = model_.Cards[std::size_t(labelnum)];
    card = browser::ReadCard(Sfilename, model_.PageStart() + labelnum, cardTags_);
    card.number = QString::fromStdString(venue::NumberWithPlace(
        card.number.toStdString(), model_.venue.Queue().PlaceOf(model_.PageStart() + labelnum)));
    screen_.lblTagNum[labelnum].setCaption(card.number);
    screen_.lblSong[labelnum].setCaption(card.title);
    screen_.lblArtist[labelnum].setCaption(card.artist);
}

void Form1::RepaintCard(int i) {
    // One pass over the card's rectangle draws the tag picture behind it and its three labels.
    QRect area = screen_.SongCard[i].geometry();
    for (const Label* l : {&screen_.lblSong[i], &screen_.lblArtist[i], &screen_.lblTagNum[i]})
        area |= l->geometry();
    repaint(area);
}

void Form1::GetAlbum(const std::string& Album) {
    ShowCovers(
        browser::AlbumCovers(browser::CoversFolder(ProgramFolder()), id3::fromWindows1252(Album)));
}

void Form1::ShowCoversOf(const std::string& songPath) {
    coverLoader_.load(browser::CoversFolder(ProgramFolder()), cardTags_.read(songPath).album,
                      songPath, screen_.AlbumCover.size(), screen_.AlbumCoverB.size());
}

void Form1::ShowCovers(const browser::CoverPictures& covers) {
    for (auto [element, picture] : {std::pair{&screen_.AlbumCover, &covers.front},
                                    std::pair{&screen_.AlbumCoverB, &covers.back}}) {
        if (!picture->isNull())
            element->setPicture(*picture);
        element->setVisible(!picture->isNull());
    }
}

void Form1::PlaySelectedCard() {
    library::PlayEntry(Winamp(), model_.PageStart() + model_.CurrentCard, model_.PlayList1.count());
}

void Form1::ShowPageStartAsPlaying() {
    MoveCursor(0);
    model_.CurrentCard = 0;
    ShowCardAsPlaying(0);
    screen_.timKillcursor.setEnabled(true);
}

void Form1::ShowCardAsPlaying(int card) {
    screen_.SongNP.setCaption(model_.Cards[std::size_t(card)].title);
    screen_.ArtistNP.setCaption(model_.Cards[std::size_t(card)].artist);
}

void Form1::ShowSelectedAsPlaying() {
    ShowCardAsPlaying(model_.CurrentCard);
    playerCurrent_ = model_.PageStart() + model_.CurrentCard;
    model_.OldTitle = player_->Title();
}

void Form1::EnterCard() {
    screen_.shpCursor.show();
    if (model_.CardIsEmpty(model_.CurrentCard) ||
        !ChooseSong(model_.PageStart() + model_.CurrentCard))
        return;
    PlaySelectedCard();
    ShowSelectedAsPlaying();
    ShowCoversOf(model_.PlayList1.item(int(model_.PageStart() + model_.CurrentCard)));
}

// A click on the title, artist or number of a card; it moves the frame without showing it.
void Form1::on_Form1_CardClicked(int Index) {
    if (model_.CardIsEmpty(Index))
        return;
    MoveCursor(Index);
    model_.CurrentCard = std::int16_t(Index);
    if (!ChooseSong(model_.PageStart() + model_.CurrentCard))
        return; // it waits in the queue, or was refused
    PlaySelectedCard();
    ShowCoversOf(model_.PlayList1.item(int(model_.PageStart() + model_.CurrentCard)));
    ShowSelectedAsPlaying();
}

// One-shot: the frame vanishes 500 ms after the timer was switched on.
void Form1::on_timKillcursor_timeout() {
    screen_.timKillcursor.setEnabled(false);
    screen_.shpCursor.hide();
}

} // namespace kj
