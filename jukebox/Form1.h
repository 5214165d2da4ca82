// The jukebox's one window: its elements, their look and layout, the paint, and the view the
// controller (controller/Controller) shows the jukebox through. Every input (a key, a click on a
// card, a tick of the poll or of the start) goes to the controller, which decides; what it
// decides comes back through the JukeboxView calls. The elements and timers are the Screen's,
// each under its own name.
//
// Event wiring: each element's signal goes to its handler on_<element>_<signal>, connected in one
// place, `WireEvents`. Key events of every element reach Form1's own keyPressEvent/keyReleaseEvent
// first (key preview); closing the window runs closeEvent.
#pragma once

#include "jukebox/Program.h"
#include "jukebox/Screen.h"
#include "jukebox/browser/cards/CoverLoader.h"
#include "jukebox/controller/Controller.h"
#include "jukebox/controller/JukeboxView.h"
#include "jukebox/core/Layout.h"
#include "jukebox/model/Jukebox.h"
#include "jukebox/qrcode/PageCodeView.h"
#include "jukebox/search/widgets/FinderWidgets.h"
#include "jukebox/visualizer/Driver.h"
#include "jukebox/visualizer/ElementPane.h"
#include "media/covers/CoverPictures.h"

#include <QImage>
#include <QWidget>
#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace kj::web {
class WebServer;
}

namespace kj {

struct Form1Options {
    // The program's folder: "jukebox.ini", "rndbuffer.m3u" and "Albums" live there. Empty: the
    // folder of the running executable.
    std::filesystem::path programFolder;
    // Where pictures named by bare name are read from. Empty: the current folder.
    std::filesystem::path pictureFolder;
    // Run the start-up: connect to the player and boot. Off, the window is built with its look
    // and layout only, touching no player (tests).
    bool start = true;
    // The modal message boxes and the program's end; empty: the real ones (Program).
    Program::MessageBox messageBox = nullptr;
    Program::End endProgram = nullptr;
    // Every exchange with the player. Empty: the real player's window.
    std::unique_ptr<winamp::PlayerLink> player = nullptr;
};

class Form1 : public QWidget, private JukeboxView {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Kestrivane Jukebox v 1.0";

    explicit Form1(Form1Options options = {});
    ~Form1() override;

    // Shows the window maximised over the whole screen.
    void ShowFullScreen();

    // The controller every input goes to, and the jukebox's state it keeps.
    Controller& Control() { return *controller_; }
    Jukebox& Model() { return controller_->Model(); }
    const Jukebox& Model() const { return controller_->Model(); }
    // The elements and timers of the window.
    Screen& View() { return screen_; }
    const Screen& View() const { return screen_; }
    // The visualizer's devices, capture, state and effects; the window runs the paced ticks it
    // asks for and shows what it draws.
    visualizer::Driver& Visualizer() { return driver_; }

    // Ends the program: nothing more is drawn or captured, and the event loop stops as soon as
    // the handler running now returns to it; no buffer is drawn and no step of the boot runs
    // after this.
    void EndProgram(int status = 0) override { program_.EndWith(status); }
    bool Ending() const override { return program_.Ending(); }

    // ---- Layout and look (Form1Look.cpp) -------------------------------------------------
    // The figures the layout was made from.
    const Layout& ScreenLayout() const { return layout_; }
    // Puts the cursor frame's left and top on card `Index` (0..9); other indexes leave it.
    void MoveCursor(int Index);
    // Sizes the volume slider to `Volumelevel`: it grows upwards from the layout's baseline.
    void PlaceVolumeSlider();
    // The boot's colour-band set-up: "colorbands.jpg" into fg and fg2 and the driver; fg's width
    // is the band length from "Number of Colors" and "Adjustment Buffer".
    void SetUpColourBand();

    // The search line and the letter grid as shown.
    const search::SearchLineView& SearchLine() const { return searchLine_; }
    const search::LetterGridView& LetterGrid() const { return letterGrid_; }

    // The phone page's QR code and address under the right pane, the side panes shortened to
    // leave it room; an empty address hides it and gives the panes back their height.
    void ShowPageCode(const std::string& address);
    const qrcode::PageCodeView& PageCode() const { return pageCode_; }

    // ---- Covers (Form1View.cpp) ----------------------------------------------------------
    // Shows the covers of album `Album` (tag text, spaces trimmed) from "Albums" beside the
    // program; a cover not found, or that is no picture, hides its element.
    void GetAlbum(const std::string& Album);
    // Whether covers asked for are still being found.
    bool CoversPending() const { return coverLoader_.pending(); }

signals:
    // A click on the title, artist or number of card `Index`.
    void CardClicked(int Index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Key down and key up go to the controller as they are.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // ---- The view the controller shows the jukebox through (Form1View.cpp) -----------------
    void ShowCard(int i, const browser::CardText& card) override;
    void ShowNowPlaying(const QString& title, const QString& artist) override;
    void ShowCovers(const std::string& songPath, const QString& album) override;
    void ShowSelection(int card) override { MoveCursor(card); }
    void ShowFrame() override;
    void HideFrameSoon() override;
    void HideFrameAfter(double seconds) override;
    void ShowSearchLine(const std::string& line) override;
    void ShowLetterGrid(int cursor, std::string_view dimmed) override;
    void ShowVolume(const Dynamic&) override { PlaceVolumeSlider(); }
    void ShowStatus(const std::string& text, StatusFor lasts) override;
    void ShowCounts(const std::string& counts) override;
    void ShowElapsed(const std::string& text) override;
    void ShowFormat(const std::string& text) override;
    void ShowBootProgress(const std::string& line) override;
    void HideBootProgress() override;
    void ShowEmptyLibrary(const library::EmptyLibraryNote& note) override;
    void StartPolling() override;
    void StopPolling() override;
    int VisualizerMode() const override;
    void SetVisualizerMode(int mode) override;
    void RunVisualizer() override;
    void StopVisualizer() override;
    void Message(const std::string& text, MessageIcon icon) override { MsgBox(text, icon); }
    void Close() override { close(); }

    // Form1.cpp
    void CreateElements();
    void WireEvents();
    // A modal message box with one OK button; an empty title gives the program's name.
    void MsgBox(const std::string& text, MessageIcon icon, const std::string& title = {});
    // A ".jpg" or ".bmp" picture named by bare name; a missing or broken file gives an empty one.
    QImage LoadPicture(std::string_view name) const;

    // The look, in the order of the window's creation (Form1Look.cpp).
    void ApplyLook();
    void LayoutCards(QSize size);
    void LayoutNowPlayingAndSlider();
    void LayoutStatusFonts();
    void LayoutCoversPanesAndPictures();
    // Draws a picture stretched over a rectangle of the window's persistent image.
    void PaintPicture(const QImage& picture, const Rect& where);
    // Puts the two pictures into the cover elements; an element without one is hidden and
    // keeps the picture it had.
    void PutCovers(const media::CoverPictures& covers);

    // The visualizer's side of the window (Form1Visualizer.cpp).
    visualizer::DriverWindow DriverHooks();
    // The timers that tick once per captured buffer while capture runs, in visualizer::Paced
    // order: the poll, then the effects.
    std::array<Timer*, visualizer::kPacedCount> PacedTimers();
    bool RunPaced(visualizer::PacedTicks due);
    void ShowEffects(const visualizer::Timers& on);

    Screen screen_{this};
    // Over the screen's elements while a search or browse is open.
    search::SearchLineView searchLine_{this};
    search::LetterGridView letterGrid_{this};
    qrcode::PageCodeView pageCode_{this};
    std::filesystem::path pictureFolder_;
    Program program_;
    std::unique_ptr<Controller> controller_;
    std::unique_ptr<web::WebServer> webPage_; // with "WebPort" set: the phone page
    browser::CoverLoader coverLoader_{
        [this](const media::CoverPictures& covers) { PutCovers(covers); }};
    visualizer::ElementPane leftCanvas_{screen_.picleft}, rightCanvas_{screen_.picright};
    visualizer::Driver driver_{DriverHooks(), leftCanvas_, rightCanvas_,
                               screen_.AlbumCover.picture(), screen_.AlbumCoverB.picture()};
    Layout layout_;
    QImage canvas_; // the persistent image: what is drawn on the window itself
};

} // namespace kj
