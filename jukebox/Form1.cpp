#include "jukebox/Form1.h"

#include "jukebox/web/WebServer.h"
#include "jukebox/winamp/WindowPlayerLink.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPainter>
#include <utility>

namespace kj {
namespace {

std::filesystem::path DefaultProgramFolder() {
    return QCoreApplication::applicationDirPath().toStdString();
}

} // namespace

Form1::Form1(Form1Options options)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      pictureFolder_(std::move(options.pictureFolder)),
      program_(std::move(options.messageBox), std::move(options.endProgram)),
      controller_(std::make_unique<Controller>(
          static_cast<JukeboxView&>(*this),
          options.player ? std::move(options.player) : std::make_unique<winamp::WindowPlayerLink>(),
          options.programFolder.empty() ? DefaultProgramFolder() : options.programFolder,
          options.start)) {
    setObjectName("Form1");
    setWindowTitle(kCaption);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    CreateElements();
    qApp->installEventFilter(this); // key preview

    // Start-up, stage 1: connecting to the player. A failed check ends the program here, before
    // anything is shown or written.
    if (options.start && !controller_->Connect()) {
        EndProgram(1);
        return;
    }
    ApplyLook();
    controller_->Prepare();
    if (options.start) {
        // SIGTERM and SIGINT close the window like the quit key, so the state is saved; so does
        // an end of the application that does not close the window first (a session ending).
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { controller_->Shutdown(); });
        program_.CatchStopSignals([this] { close(); });
    }

    screen_.timstart.setEnabled(options.start);
    WireEvents();
}

// Every element's signal to its handler, in one place.
void Form1::WireEvents() {
    Controller& c = *controller_;
    // The start, the poll, a click on a card and the status line's moment go to the controller.
    connect(&screen_.timstart, &QTimer::timeout, this, [this, &c] {
        screen_.timstart.setEnabled(false);
        c.Boot();
        // The phone page opens on the booted library; a port in use stays on the status line.
        if (!c.ShutDown())
            webPage_ = web::StartWebPage(c);
        if (!webPage_)
            ShowPageCode({}); // no page to lead a phone to
    });
    connect(&screen_.Update, &QTimer::timeout, this, [&c] { c.PollTick(); });
    connect(&screen_.timKillStatus, &QTimer::timeout, this, [this, &c] {
        screen_.timKillStatus.setEnabled(false);
        c.StatusExpired();
    });
    connect(this, &Form1::CardClicked, this, [&c](int card) { c.ClickCard(card); });
    connect(&letterGrid_, &search::LetterGridView::touched, this,
            [&c](int place) { c.TouchGrid(place); });
    // The frame vanishes a moment after the keys are let go.
    connect(&screen_.timKillcursor, &QTimer::timeout, this, [this] {
        screen_.timKillcursor.setEnabled(false);
        screen_.shpCursor.hide();
    });
    // The effects' own ticks go to the visualizer's driver.
    const auto paced = PacedTimers();
    for (std::size_t i = 1; i < paced.size(); ++i)
        connect(paced[i], &QTimer::timeout, this,
                [this, i] { driver_.Tick(static_cast<visualizer::Paced>(i)); });
}

Form1::~Form1() = default;

// The elements as the window creates them, before the look and the layout place them.
void Form1::CreateElements() {
    const QString cardFont = "Century Gothic";
    for (int i = 0; i < kCardCount; ++i) {
        for (Label* l : {&screen_.lblSong[i], &screen_.lblArtist[i]}) {
            l->setFontName(cardFont);
            l->setFontSize(16.2);
            l->setCentred(true);
        }
        screen_.lblSong[i].setCaption("The Song Title Via Id3V Tag");
        screen_.lblArtist[i].setCaption("The Artist's Via Id3V Tag");
        screen_.lblTagNum[i].setCaption("Label1");
        screen_.lblTagNum[i].setCentred(true);
        for (Label* l : {&screen_.lblSong[i], &screen_.lblArtist[i], &screen_.lblTagNum[i]})
            connect(l, &Label::clicked, this, [this, i] { emit CardClicked(i); });
        screen_.SongCard[i].hide();
        screen_.Border[i].setBorderColor(kRed);
        screen_.Border[i].setBorderWidth(int(kLineWidth));
    }
    screen_.shpCursor.setBorderColor(kRed);
    screen_.shpCursor.setBorderWidth(7);

    for (auto [label, caption] :
         {std::pair{&screen_.SongNP, "Booting Up"}, {&screen_.ArtistNP, "Please Be Patient...."}}) {
        label->setCaption(caption);
        label->setCentred(true);
        label->setFontName(cardFont);
        label->setFontSize(16.2);
    }
    screen_.lblBootProgress.setCentred(true);
    screen_.lblBootProgress.setFontName(cardFont);
    screen_.NowPlaying.hide();
    screen_.NowPlaying.setBorderColor(0x404040);
    screen_.NowPlaying.setBorderWidth(2);
    screen_.NowPlaying.setFillColor(kWhite);
    screen_.BorderNP.setBorderColor(kRed);
    screen_.BorderNP.setBorderWidth(int(kLineWidth));
    screen_.BigBorder.hide();
    screen_.BigBorder.setBorderColor(kBlack);
    screen_.BigBorder.setBorderWidth(10);

    screen_.lblBitRate.setCaption(":");
    screen_.lblBitRate.setFontName("MS Sans Serif");
    screen_.lblBitRate.setFontSize(18);
    screen_.lblStatus.setCaption("Status:");
    screen_.lblStatus.setCentred(true);
    screen_.lblstatus2.setCaption("");
    screen_.lblCounts.setCentred(true); // under the playing time

    for (Pane* pane : {&screen_.picleft, &screen_.picright}) {
        pane->setBorderWidth(2);
        pane->setBackColor(kBlack);
        pane->setDirectOutput(true); // the visualizer draws on them for every buffer
    }

    screen_.trasher.hide();
    screen_.trasher.setFontName(cardFont);
    screen_.trasher.setFontSize(16.2);
    screen_.trasher.setAutoSize(true);
    screen_.trasher.setCaption("The Song Title Via Id3V Tag");

    screen_.fg.hide();
    screen_.fg2.hide();
    screen_.fg2.setAutoSize(true);
    screen_.bub.hide();
    screen_.bub.setAutoSize(true);
    screen_.image1.hide();
    screen_.albumss.hide();
    // The bubble is drawn at the size of image1: 252 x 228 twips, 15 twips to the pixel.
    screen_.image1.setRect({0, 0, 252.0 / 15, 228.0 / 15});
    const QImage bubble = LoadPicture("bubble.bmp");
    screen_.bub.setPicture(bubble);
    screen_.image1.setPicture(bubble);
    driver_.State().bub = bubble;
    driver_.State().image1 = QSizeF(screen_.image1.width(), screen_.image1.height());
}

QImage Form1::LoadPicture(std::string_view name) const {
    const auto path = pictureFolder_.empty() ? std::filesystem::path(name) : pictureFolder_ / name;
    return QImage(QString::fromStdString(path.string()));
}

void Form1::MsgBox(const std::string& text, MessageIcon icon, const std::string& title) {
    program_.Message(text, icon, title, isVisible() ? this : nullptr);
}

void Form1::ShowFullScreen() {
    // Without a window manager a full-screen request keeps the size hint; ask for the size too.
    setGeometry(0, 0, int(layout_.window.width), int(layout_.window.height));
    showFullScreen();
    activateWindow();
    setFocus();
}

void Form1::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.drawImage(event->rect(), canvas_, event->rect());
}

// Key preview: a key event meant for any element of this window goes to the window first.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        watched != this && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        QCoreApplication::sendEvent(this, event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::closeEvent(QCloseEvent* event) {
    controller_->Shutdown();
    event->accept();
}

} // namespace kj
