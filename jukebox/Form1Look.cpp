// The look: colour and font settings applied in turn with the screen layout, while the window is
// being created.
#include "jukebox/Form1.h"
#include "jukebox/core/SettingValues.h"
#include "jukebox/library/PoolFile.h"
#include "jukebox/winamp/WinampLink.h"
#include "platform/messages/PlayerMessageTable.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace kj {
namespace {

constexpr std::size_t kCapacity = kStartupCapacity;

} // namespace

void Form1::ApplyLook() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(1024, 768);
    screenWidth_ = size.width();
    screenHeight_ = size.height();

    // Section "Visualizations", as numbers (a value that is no number takes its default); the
    // band sweep starts at "Speed".
    vis.xColor = VisualNumber(ReadSetting("Visualizations", "Number of Colors", kCapacity),
                              kDefaultNumberOfColors);
    const std::string speed = ReadSetting("Visualizations", "Speed", kCapacity);
    vis.xSpeed = VisualNumber(speed, kDefaultSpeed);
    vis.xCount = SweepStartFromText(speed);
    vis.xBuffer = VisualNumber(ReadSetting("Visualizations", "Adjustment Buffer", kCapacity),
                               kDefaultAdjustmentBuffer);

    // A colour that is no colour value leaves the element's own colour.
    const auto colour = [&](const char* key) {
        return ColorFromText(ReadSetting("colors and fonts", key, kCapacity));
    };
    const auto font = [&](const char* key) {
        return QString::fromStdString(ReadSetting("colors and fonts", key, kCapacity));
    };
    if (const auto c = colour("cursor color"))
        screen_.shpCursor.setBorderColor(*c);
    if (const auto c = colour("lines color"))
        screen_.BorderNP.setBorderColor(*c);
    const QString cardFont = font("songcard font");
    const auto cardColour = colour("songcard color");
    for (Label* l : {&screen_.lblSong[0], &screen_.lblArtist[0], &screen_.lblTagNum[0]}) {
        l->setFontName(cardFont);
        if (cardColour)
            l->setForeColor(*cardColour);
    }

    // With "SuperRandom" on, the random play's pool survives a restart in "rndbuffer.m3u".
    const std::string superRandom = ReadSetting("Kestrivane", "SuperRandom", kCapacity);
    model_.SRandom = SuperRandomFromText(superRandom) ? kTrue : kFalse;
    model_.RandomList.setItems(
        library::LoadRandomPool(ProgramFolder() / "rndbuffer.m3u", superRandom));
    // With "PreferFullTags" on, a song's ID3v2, Vorbis, MP4 or APE tags win over its ID3v1 tag.
    cardTags_ =
        browser::CardTags(SwitchFromText(ReadSetting("Kestrivane", "PreferFullTags", kCapacity)));

    for (int i = 1; i < kCardCount; ++i) {
        for (auto* labels : {&screen_.lblSong, &screen_.lblArtist, &screen_.lblTagNum}) {
            (*labels)[i].setFontName((*labels)[0].fontName());
            (*labels)[i].setForeColor((*labels)[0].foreColor());
        }
    }

    LayoutCards();

    const auto nowColour = colour("nowplaying color");
    const QString nowFont = font("nowplaying font");
    for (Label* l : {&screen_.SongNP, &screen_.ArtistNP, &screen_.lblBootProgress}) {
        if (nowColour)
            l->setForeColor(*nowColour);
        l->setFontName(nowFont);
    }

    LayoutNowPlayingAndSlider();

    const auto statusColour = colour("status color");
    const QString statusFont = font("status font");
    for (Label* l :
         {&screen_.lblBitRate, &screen_.lblStatus, &screen_.lblstatus2, &screen_.lblCounts}) {
        if (statusColour)
            l->setForeColor(*statusColour);
        l->setFontName(statusFont);
    }

    LayoutStatusFonts();
    LayoutCoversPanesAndPictures();
}

// Window, card frame, the ten cards, their fonts, and the measured height of a line of card text.
void Form1::LayoutCards() {
    setGeometry(0, 0, int(screenWidth_), int(screenHeight_));
    canvas_ = QImage(int(screenWidth_), int(screenHeight_), QImage::Format_RGB32);
    canvas_.fill(Qt::white);

    const double cardFont = CardFontPoints(screenWidth_, screenHeight_);
    screen_.trasher.setFontName(screen_.lblSong[0].fontName());
    screen_.trasher.setFontSize(cardFont);
    screen_.trasher.setBold(true);
    const double LH = screen_.trasher.height();
    layout_ = ComputeLayout(screenWidth_, screenHeight_, LH);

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

    Winamp().user(255, win::player::kSetVolume);
    VolumeChunk = layout_.volumeChunk;
    VolBaseline = layout_.volBaseline;
    model_.Volumelevel = 255.0;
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

    model_.CurrentCard = 0;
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
    const double volume = model_.Volumelevel.isText() ? VolumeFromText(model_.Volumelevel.text())
                                                      : model_.Volumelevel.numberOr(255);
    screen_.shpvolume.setRect(SliderFor(layout_.slider, VolBaseline.numberOr(layout_.volBaseline),
                                        VolumeChunk.numberOr(layout_.volumeChunk), volume));
}

} // namespace kj
