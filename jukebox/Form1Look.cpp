// The look: colour and font settings applied in turn with the screen layout, while the window is
// being created.
#include "jukebox/Form1.h"
#include "jukebox/core/SettingValues.h"
#include "jukebox/search/Places.h"
#include "jukebox/web/PageAddress.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace kj {
void Form1::ApplyLook() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(1024, 768);

    // Section "Visualizations", as numbers (a value that is no number takes its default); the
    // band sweep starts at "Speed".
    const JukeboxSettings& look = controller_->Settings();
    visualizer::VisualizerState& vis = driver_.State();
    vis.xColor = look.numberOfColors;
    vis.xSpeed = look.speed;
    vis.xCount = look.sweepStart;
    vis.xBuffer = look.adjustmentBuffer;

    // A colour that is no colour value leaves the element's own colour.
    if (const auto c = look.cursorColor)
        screen_.shpCursor.setBorderColor(*c);
    if (const auto c = look.linesColor)
        screen_.BorderNP.setBorderColor(*c);
    const QString cardFont = QString::fromStdString(look.songcardFont);
    const auto cardColour = look.songcardColor;
    for (Label* l : {&screen_.lblSong[0], &screen_.lblArtist[0], &screen_.lblTagNum[0]}) {
        l->setFontName(cardFont);
        if (cardColour)
            l->setForeColor(*cardColour);
    }

    for (int i = 1; i < kCardCount; ++i) {
        for (auto* labels : {&screen_.lblSong, &screen_.lblArtist, &screen_.lblTagNum}) {
            (*labels)[i].setFontName((*labels)[0].fontName());
            (*labels)[i].setForeColor((*labels)[0].foreColor());
        }
    }

    LayoutCards(size);

    const auto nowColour = look.nowplayingColor;
    const QString nowFont = QString::fromStdString(look.nowplayingFont);
    for (Label* l : {&screen_.SongNP, &screen_.ArtistNP, &screen_.lblBootProgress}) {
        if (nowColour)
            l->setForeColor(*nowColour);
        l->setFontName(nowFont);
    }

    LayoutNowPlayingAndSlider();

    const auto statusColour = look.statusColor;
    const QString statusFont = QString::fromStdString(look.statusFont);
    for (Label* l :
         {&screen_.lblBitRate, &screen_.lblStatus, &screen_.lblstatus2, &screen_.lblCounts}) {
        if (statusColour)
            l->setForeColor(*statusColour);
        l->setFontName(statusFont);
    }

    LayoutStatusFonts();
    LayoutCoversPanesAndPictures();

    // A caption too long for its label ends in "…" with "ElideText".
    for (int i = 0; i < kCardCount; ++i)
        for (Label* l : {&screen_.lblSong[i], &screen_.lblArtist[i]})
            l->setElide(look.elideText);
    for (Label* l : {&screen_.SongNP, &screen_.ArtistNP})
        l->setElide(look.elideText);
    const search::Places places = search::PlacesFor(layout_);
    searchLine_.place(places.line, cardFont, places.lineFont);
    letterGrid_.place(places.grid, cardFont);
    ShowPageCode(web::PageAddress(look));
}

void Form1::ShowPageCode(const std::string& address) {
    const qrcode::Modules code = qrcode::Encode(address);
    const qrcode::CodePlace place =
        code.empty() ? qrcode::CodePlace{}
                     : qrcode::PlaceCode(layout_, code.size + 2 * qrcode::kQuietModules);
    pageCode_.showCode(QString::fromStdString(address), code, place, screen_.lblStatus.fontName());
    Rect left = layout_.picLeft, right = layout_.picRight;
    if (!pageCode_.isHidden())
        left.height = right.height = place.paneBottom - right.top; // mirror images still
    screen_.picleft.setRect(left);
    screen_.picright.setRect(right);
}

// Window, card frame, the ten cards, their fonts, and the measured height of a line of card text.
void Form1::LayoutCards(QSize size) {
    const double W = size.width(), H = size.height();
    setGeometry(0, 0, int(W), int(H));
    canvas_ = QImage(int(W), int(H), QImage::Format_RGB32);
    canvas_.fill(Qt::white);

    const double cardFont = CardFontPoints(W, H);
    screen_.trasher.setFontName(screen_.lblSong[0].fontName());
    screen_.trasher.setFontSize(cardFont);
    screen_.trasher.setBold(true);
    const double LH = screen_.trasher.height();
    layout_ = ComputeLayout(W, H, LH);

    screen_.BigBorder.setRect(layout_.bigBorder);
    for (int i = 0; i < kCardCount; ++i) {
        const CardLayout& card = layout_.cards[i];
        screen_.SongCard[i].setRect(card.card);
        screen_.Border[i].setRect(card.border);
        screen_.lblSong[i].setRect(card.song);
        screen_.lblArtist[i].setRect(card.artist);
        screen_.lblTagNum[i].setRect(card.tagNum);
        screen_.lblSong[i].setFontSize(layout_.cardFont);
        screen_.lblArtist[i].setFontSize(layout_.cardFont);
        screen_.lblTagNum[i].setFontSize(layout_.tagNumFont);
        screen_.lblTagNum[i].setFontName(screen_.lblSong[i].fontName());

        screen_.Border[i].raise();
        screen_.Border[i].hide();
        screen_.lblSong[i].setBold(true);
        screen_.lblArtist[i].setBold(true);
        screen_.lblTagNum[i].raise();
    }
}

// The now-playing block, the volume slider with its picture, and the status labels' places.
void Form1::LayoutNowPlayingAndSlider() {
    screen_.NowPlaying.setRect(layout_.nowPlaying);
    screen_.SongNP.setRect(layout_.songNP);
    screen_.ArtistNP.setRect(layout_.artistNP);
    screen_.SongNP.setFontSize(layout_.nowPlayingFont);
    screen_.ArtistNP.setFontSize(layout_.nowPlayingFont);
    screen_.lblBootProgress.setRect(layout_.bootProgress);
    screen_.lblBootProgress.setFontSize(layout_.nowPlayingFont / 2);

    screen_.shpvolume.setRect(layout_.slider);
    screen_.shpvolume.paintPicture(LoadPicture("slider.jpg"), 0, 0, layout_.slider.width,
                                   layout_.slider.height);

    screen_.lblBitRate.setRect(layout_.bitRate);
    screen_.lblStatus.setRect(layout_.status);
    screen_.lblstatus2.setRect(layout_.status2);
}

void Form1::LayoutStatusFonts() {
    for (Label* l : {&screen_.lblBitRate, &screen_.lblStatus, &screen_.lblstatus2})
        l->setFontSize(layout_.statusFont);
    // The venue's counts under the playing time, in the status font, made smaller when needed:
    // they show in full at any size, however many digits they have, whatever message shows.
    screen_.lblCounts.setRect(
        CountsRect(layout_.status, QFontMetricsF(screen_.lblStatus.font()).lineSpacing()));
    screen_.lblCounts.setFitPoints(layout_.statusFont);
}

// Covers, the volume's start state, the line between the covers, the cursor frame, the side
// panes, and the pictures drawn behind everything.
void Form1::LayoutCoversPanesAndPictures() {
    screen_.AlbumCover.setRect(layout_.albumCover);
    screen_.AlbumCoverB.setRect(layout_.albumCoverB);

    PlaceVolumeSlider();

    screen_.BorderNP.setRect(layout_.borderNP);
    screen_.BorderNP.raise();

    screen_.shpCursor.setRect(
        {screen_.shpCursor.left(), screen_.shpCursor.top(), layout_.column, layout_.row});

    screen_.picleft.setRect(layout_.picLeft);
    screen_.picright.setRect(layout_.picRight);

    PaintPicture(LoadPicture("background.jpg"), layout_.window);
    PaintPicture(LoadPicture("nptag.jpg"), layout_.nowPlaying);
    const QImage tag = LoadPicture("tag.jpg");
    for (const CardLayout& card : layout_.cards)
        PaintPicture(tag, card.card);

    MoveCursor(0);
}

void Form1::PaintPicture(const QImage& picture, const Rect& where) {
    if (picture.isNull())
        return; // a missing or unreadable picture is left out; the rest is drawn
    QPainter p(&canvas_);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(where.left, where.top, where.width, where.height), picture);
    update();
}

void Form1::MoveCursor(int Index) {
    if (Index < 0 || Index >= kCardCount)
        return;
    screen_.shpCursor.setRect(CursorOn(screen_.shpCursor.rect(), screen_.SongCard[Index].rect()));
}

void Form1::PlaceVolumeSlider() {
    const Dynamic& level = Model().Volumelevel;
    const double volume = level.isText() ? VolumeFromText(level.text()) : level.numberOr(255);
    screen_.shpvolume.setRect(
        SliderFor(layout_.slider, layout_.volBaseline, layout_.volumeChunk, volume));
}

void Form1::SetUpColourBand() {
    const QImage band = LoadPicture("colorbands.jpg");
    screen_.fg.setPicture(band);
    screen_.fg2.setPicture(band);
    driver_.SetUpColourBand(band);
    // fg only records the band length; an absurd setting must not upset its geometry.
    const double L = driver_.State().L;
    screen_.fg.setWidth(std::isfinite(L) ? std::clamp(L, 0.0, 1.0e6) : 0.0);
}

} // namespace kj
