#include "jukebox/Form1.h"

#include "jukebox/core/StopSignals.h"
#include "jukebox/winamp/WindowPlayerLink.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <utility>

namespace kj {
namespace {

std::filesystem::path DefaultProgramFolder() {
    return QCoreApplication::applicationDirPath().toStdString();
}

} // namespace

Form1::Form1(Form1Options options)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      controller_(std::make_unique<Controller>(
          static_cast<JukeboxView&>(*this),
          options.player ? std::move(options.player) : std::make_unique<winamp::WindowPlayerLink>(),
          options.programFolder.empty() ? DefaultProgramFolder() : options.programFolder,
          options.start)),
      pictureFolder_(std::move(options.pictureFolder)), messageBox_(std::move(options.messageBox)),
      endProgram_(std::move(options.endProgram)) {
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
    if (options.start)
        CatchStopSignals();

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
    for (auto [timer, handler] : {std::pair{&screen_.Timer1, &Form1::on_Timer1_timeout},
                                  {&screen_.Timer2, &Form1::on_Timer2_timeout},
                                  {&screen_.TL, &Form1::on_TL_timeout},
                                  {&screen_.TR, &Form1::on_TR_timeout},
                                  {&screen_.timbubcheck, &Form1::on_timbubcheck_timeout}})
        connect(timer, &QTimer::timeout, this, handler);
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
    vis.bub = bubble;
    vis.image1 = QSizeF(screen_.image1.width(), screen_.image1.height());
}

std::filesystem::path Form1::PicturePath(std::string_view name) const {
    return pictureFolder_.empty() ? std::filesystem::path(name) : pictureFolder_ / name;
}

QImage Form1::LoadPicture(std::string_view name) const {
    QImage picture(QString::fromStdString(PicturePath(name).string()));
    return picture;
}

void Form1::MsgBox(const std::string& text, MessageIcon icon, const std::string& title) {
    const std::string shownTitle = title.empty() ? std::string("Kestrivane Jukebox") : title;
    if (messageBox_) {
        messageBox_(text, icon, shownTitle);
        return;
    }
    const auto qicon = icon == MessageIcon::Error     ? QMessageBox::Critical
                       : icon == MessageIcon::Warning ? QMessageBox::Warning
                                                      : QMessageBox::NoIcon;
    QMessageBox box(qicon, QString::fromStdString(shownTitle), QString::fromStdString(text),
                    QMessageBox::Ok, isVisible() ? this : nullptr);
    box.exec();
}

void Form1::EndProgram(int status) {
    if (ending_)
        return;
    ending_ = true;
    if (endProgram_)
        endProgram_(status);
    else
        QCoreApplication::exit(status);
}

void Form1::ShowFullScreen() {
    // Without a window manager a full-screen request keeps the size hint; ask for the size too.
    setGeometry(0, 0, int(screenWidth_), int(screenHeight_));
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

std::int32_t Form1::PlayerWindow() const {
    return controller_->Player().Window();
}

void Form1::AttachPlayer(std::int32_t hwnd) {
    controller_->Player().Attach(hwnd);
}

// SIGTERM and SIGINT close the window like the quit key, so the state is saved; so does an end
// of the application that does not close the window first (a session ending).
void Form1::CatchStopSignals() {
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { controller_->Shutdown(); });
    stopSignals_ = std::make_unique<StopSignals>();
    if (stopSignals_->fd() < 0)
        return;
    stopNotifier_ = std::make_unique<QSocketNotifier>(stopSignals_->fd(), QSocketNotifier::Read);
    connect(stopNotifier_.get(), &QSocketNotifier::activated, this, [this] {
        stopSignals_->take();
        close();
    });
}

void Form1::closeEvent(QCloseEvent* event) {
    controller_->Shutdown();
    event->accept();
}

} // namespace kj
