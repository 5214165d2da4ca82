// The view the controller shows the jukebox through: each call puts one decision on the elements.
// Key events go to the controller as they come.
#include "jukebox/Form1.h"
#include "media/covers/Covers.h"
#include "media/id3/Windows1252.h"
#include "platform/keys/VirtualKey.h"

#include <QKeyEvent>

namespace kj {

void Form1::keyPressEvent(QKeyEvent* event) {
    controller_->KeyDown(keys::virtualKeyCode(*event), std::uint32_t(event->timestamp()),
                         event->isAutoRepeat());
}

void Form1::keyReleaseEvent(QKeyEvent* event) {
    controller_->KeyUp(keys::virtualKeyCode(*event), std::uint32_t(event->timestamp()));
}

void Form1::ShowCard(int i, const browser::CardText& card) {
    if (i < 0 || i >= kCardCount)
        return;
    screen_.lblTagNum[i].setCaption(card.number);
    screen_.lblSong[i].setCaption(card.title);
    screen_.lblArtist[i].setCaption(card.artist);
    // One pass over the card's rectangle draws the tag picture behind it and its three labels.
    QRect area = screen_.SongCard[i].geometry();
    for (const Label* l : {&screen_.lblSong[i], &screen_.lblArtist[i], &screen_.lblTagNum[i]})
        area |= l->geometry();
    repaint(area);
}

void Form1::ShowNowPlaying(const QString& title, const QString& artist) {
    screen_.SongNP.setCaption(title);
    screen_.ArtistNP.setCaption(artist);
}

// Its album's covers from "Albums", else its embedded pictures, else the pictures in its folder;
// found and decoded off the window's thread and shown when ready.
void Form1::ShowCovers(const std::string& songPath, const QString& album) {
    coverLoader_.load(media::CoversFolder(controller_->ProgramFolder()), album, songPath,
                      screen_.AlbumCover.size(), screen_.AlbumCoverB.size());
}

void Form1::GetAlbum(const std::string& Album) {
    PutCovers(media::AlbumCovers(media::CoversFolder(controller_->ProgramFolder()),
                                 id3::fromWindows1252(Album)));
}

void Form1::PutCovers(const media::CoverPictures& covers) {
    for (auto [element, picture] : {std::pair{&screen_.AlbumCover, &covers.front},
                                    std::pair{&screen_.AlbumCoverB, &covers.back}}) {
        if (!picture->isNull())
            element->setPicture(*picture);
        element->setVisible(!picture->isNull());
    }
}

void Form1::ShowFrame() {
    screen_.shpCursor.show();
}

void Form1::HideFrameSoon() {
    screen_.timKillcursor.setEnabled(true);
}

void Form1::HideFrameAfter(double seconds) {
    screen_.timKillcursor.setInterval(int(seconds * 1000));
    screen_.timKillcursor.start();
}

void Form1::ShowSearchLine(const std::string& line) {
    searchLine_.showLine(QString::fromStdString(line));
}

void Form1::ShowLetterGrid(int cursor, std::string_view dimmed) {
    letterGrid_.showCursor(cursor, dimmed);
}

void Form1::ShowStatus(const std::string& text, StatusFor lasts) {
    screen_.lblstatus2.setCaption(QString::fromStdString(text));
    if (lasts == StatusFor::Moment)
        screen_.timKillStatus.setEnabled(true);
}

void Form1::ShowCounts(const std::string& counts) {
    screen_.lblCounts.setCaption(QString::fromStdString(counts));
}

void Form1::ShowElapsed(const std::string& text) {
    screen_.lblStatus.setCaption(QString::fromStdString(text));
}

// An unchanged text is not laid out and drawn again.
void Form1::ShowFormat(const std::string& text) {
    const QString caption = QString::fromStdString(text);
    if (screen_.lblBitRate.caption() != caption)
        screen_.lblBitRate.setCaption(caption);
}

// Drawn at once with a repaint of its label alone: pumping events in the middle of the boot would
// run other handlers inside it.
void Form1::ShowBootProgress(const std::string& line) {
    screen_.lblBootProgress.setCaption(QString::fromStdString(line));
    screen_.lblBootProgress.refresh();
}

void Form1::HideBootProgress() {
    screen_.lblBootProgress.hide();
}

void Form1::ShowEmptyLibrary(const library::EmptyLibraryNote& note) {
    screen_.SongNP.setCaption(QString::fromStdString(note.headline));
    screen_.ArtistNP.setCaption(QString::fromStdString(note.folders));
    screen_.lblBootProgress.setCaption(QString::fromStdString(note.remedy));
    screen_.lblBootProgress.show();
}

void Form1::StartPolling() {
    screen_.Update.setEnabled(true);
}

void Form1::StopPolling() {
    screen_.Update.setEnabled(false);
}

} // namespace kj
