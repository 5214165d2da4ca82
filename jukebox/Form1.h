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

#include "jukebox/Screen.h"
#include "jukebox/browser/cards/CoverLoader.h"
#include "jukebox/controller/Controller.h"
#include "jukebox/controller/JukeboxView.h"
#include "jukebox/core/Dynamic.h"
#include "jukebox/core/Layout.h"
#include "jukebox/core/Settings.h"
#include "jukebox/model/Jukebox.h"
#include "jukebox/search/widgets/FinderWidgets.h"
#include "jukebox/visualizer/Driver.h"
#include "jukebox/visualizer/ElementPane.h"
#include "jukebox/visualizer/VisualizerState.h"
#include "media/covers/CoverPictures.h"
#include "platform/capture/CaptureFormat.h"

#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class QSocketNotifier;

namespace kj {

class StopSignals;

struct Form1Options {
    // The program's folder: "jukebox.ini", "rndbuffer.m3u" and "Albums" live there. Empty: the
    // folder of the running executable.
    std::filesystem::path programFolder;
    // Where pictures named by bare name are read from. Empty: the current folder.
    std::filesystem::path pictureFolder;
    // Run the start-up: connect to the player and boot. Off, the window is built with its look
    // and layout only, touching no player (tests).
    bool start = true;

    // Shows a modal message box and returns once it is dismissed. Empty: a real one. Tests
    // record the boxes instead.
    std::function<void(const std::string& text, MessageIcon icon, const std::string& title)>
        messageBox = nullptr;
    // Ends the program with an exit status once control is back in the event loop. Empty: the
    // application's own exit.
    std::function<void(int status)> endProgram = nullptr;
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

    // ---- Files (Form1.cpp) ---------------------------------------------------------------
    const std::filesystem::path& ProgramFolder() const { return controller_->ProgramFolder(); }
    std::filesystem::path SettingsPath() const { return controller_->SettingsPath(); }
    // "jukebox.ini" as read when the window was made.
    const JukeboxSettings& Settings() const { return controller_->Settings(); }
    // The state kept from one run to the next beside the program.
    const SessionStore& Session() const { return controller_->Session(); }
    // A picture file named by bare name, as opened from the current folder.
    std::filesystem::path PicturePath(std::string_view name) const;
    // Loads a ".jpg" or ".bmp" picture; a missing or broken file gives an empty picture.
    QImage LoadPicture(std::string_view name) const;

    // ---- Program (Form1.cpp) ---------------------------------------------------------------
    // A modal message box with one OK button; an empty title gives the program's name.
    void MsgBox(const std::string& text, MessageIcon icon, const std::string& title = {});
    // Ends the program: nothing more is drawn or captured, and the event loop stops as soon as
    // the handler running now returns to it; no buffer is drawn and no step of the boot runs
    // after this.
    void EndProgram(int status = 0) override;
    bool Ending() const override { return ending_; }
    // The player's window, 0 when none was found.
    std::int32_t PlayerWindow() const;
    // Talks to the player of window `hwnd` from now on (a window built without the start-up).
    void AttachPlayer(std::int32_t hwnd);
    // The shutdown has run (it runs once, however the window is closed).
    bool ShutDown() const { return controller_->ShutDown(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void WireEvents();
    void CatchStopSignals();

    Screen screen_{this};
    // Over the screen's elements while a search or browse is open.
    search::SearchLineView searchLine_{this};
    search::LetterGridView letterGrid_{this};
    std::unique_ptr<Controller> controller_;
    std::unique_ptr<StopSignals> stopSignals_;
    std::unique_ptr<QSocketNotifier> stopNotifier_;

public:
    // The search line and the letter grid as shown.
    const search::SearchLineView& SearchLine() const { return searchLine_; }
    const search::LetterGridView& LetterGrid() const { return letterGrid_; }

    // ---- Screen layout and look (Form1Look.cpp) ------------------------------------------
    // Puts the cursor frame's left and top on card `Index` (0..9); other indexes leave it.
    void MoveCursor(int Index);
    // Sizes the volume slider to `Volumelevel`: it grows upwards from `VolBaseline`.
    void PlaceVolumeSlider();
    // The figures the layout was made from.
    const Layout& ScreenLayout() const { return layout_; }
    // Draws a picture stretched over a rectangle of the window's persistent image.
    void PaintPicture(const QImage& picture, const Rect& where);

    // ---- Covers (Form1View.cpp) ------------------------------------------------------------
    // Shows the covers of album `Album` (tag text, spaces trimmed) from "Albums" beside the
    // program; a cover not found, or that is no picture, hides its element.
    void GetAlbum(const std::string& Album);
    // Whether covers asked for are still being found.
    bool CoversPending() const { return coverLoader_.pending(); }

private:
    // ---- The view the controller shows the jukebox through (Form1View.cpp) ---------------------
    void ShowCard(int i, const browser::CardText& card) override;
    void ShowNowPlaying(const QString& title, const QString& artist) override;
    void ShowCovers(const std::string& songPath, const QString& album) override;
    void ShowSelection(int card) override { MoveCursor(card); }
    void ShowFrame() override;
    void HideFrameSoon() override;
    void HideFrameAfter(double seconds) override;
    void ShowSearchLine(const std::string& line) override;
    void ShowLetterGrid(int cursor) override;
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
    int VisualizerMode() const override { return vis.Visnum; }
    void SetVisualizerMode(int mode) override { vis.Visnum = std::int16_t(mode); }
    void RunVisualizer() override;
    void StopVisualizer() override;
    void Message(const std::string& text, MessageIcon icon) override { MsgBox(text, icon); }
    void Close() override { close(); }

    // Puts the two pictures into the cover elements; an element without one is hidden and
    // keeps the picture it had.
    void PutCovers(const browser::CoverPictures& covers);
    browser::CoverLoader coverLoader_{
        [this](const browser::CoverPictures& covers) { PutCovers(covers); }};

public:
    // ---- Visualizer (Form1Visualizer.cpp) ------------------------------------------------
    // The visualizer's devices, capture, state and effects are its driver's; the window lists
    // the devices, runs the paced ticks the driver asks for and shows what it draws.
    // The boot's colour-band set-up: "colorbands.jpg" into fg and fg2; fg's width is the band
    // length from "Number of Colors" and "Adjustment Buffer".
    void SetUpColourBand();
    // The end of the boot: InitDevices and StartCapture. The first bubble's offset, the boot's
    // last step, follows when capture stops (at once when the device did not open), unless the
    // program is ending.
    void StartVisualizer() { driver_.Start(); }
    // Lists the capture devices in DevicesBox at their device numbers and selects device 0;
    // with none, the "Ack!" box and the program ends without the shutdown.
    void InitDevices() { driver_.InitDevices(); }
    // Opens the selected device and lets its buffers set the pace: the effect timers and the
    // poll tick once per buffer, then it is drawn. A device that does not open: the "Ack!" box.
    void StartCapture() { driver_.StartCapture(DevicesBox.currentIndex()); }
    // Resets and closes the device; no buffer is handed on after this.
    void StopCapture() { driver_.StopCapture(); }
    // Draws the last buffer on the panes in mode Visnum.
    void DrawData() { driver_.Draw(); }

    // ---- The visualizer's state ---------------------------------------------------------------
    // Its drawing state and mode (Visnum), which the keys, the boot and the shutdown also use.
    visualizer::VisualizerState& Vis() { return driver_.State(); }
    // A capture device is open and its buffers drive the visualizer.
    bool Capturing() const { return driver_.Capturing(); }
    // The last buffer captured, which DrawData draws; silence until the first one arrives.
    capture::Buffer& Buffer() { return driver_.Buffer(); }
    // The capture devices, at their device numbers; the current one is the one opened.
    const List& Devices() const { return DevicesBox; }

private:
    Dynamic VolumeChunk; // the slider's pixels per volume step
    Dynamic VolBaseline; // the slider's bottom edge
    List DevicesBox;     // the drop-down list of capture devices

public:
signals:
    // A click on the title, artist or number of card `Index`.
    void CardClicked(int Index);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Key down and key up go to the controller as they are.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void CreateElements();

    // The look, in the order of the window's creation (Form1Look.cpp).
    void ApplyLook();
    void LayoutCards();
    void LayoutNowPlayingAndSlider();
    void LayoutStatusFonts();
    void LayoutCoversPanesAndPictures();

    // The visualizer's effect timers (Form1Visualizer.cpp).
    void on_Timer1_timeout();
    void on_Timer2_timeout();
    void on_TL_timeout();
    void on_TR_timeout();
    void on_timbubcheck_timeout();
    // The visualizer (Form1Visualizer.cpp): the window's side of its driver.
    visualizer::DriverWindow DriverHooks();
    // The timers that tick once per captured buffer while capture runs, in visualizer::Paced
    // order: the poll, then the effects.
    std::array<Timer*, visualizer::kPacedCount> PacedTimers();
    bool RunPaced(visualizer::PacedTicks due);
    void ShowEffects(const visualizer::Timers& on);

    std::filesystem::path pictureFolder_;
    std::function<void(const std::string&, MessageIcon, const std::string&)> messageBox_;
    std::function<void(int)> endProgram_;
    bool ending_ = false;
    visualizer::ElementPane leftCanvas_{screen_.picleft}, rightCanvas_{screen_.picright};
    visualizer::Driver driver_{DriverHooks(), leftCanvas_, rightCanvas_,
                               screen_.AlbumCover.picture(), screen_.AlbumCoverB.picture()};
    // The driver's state under the name the boot, the keys and the look use.
    visualizer::VisualizerState& vis = driver_.State();
    double screenWidth_ = 0, screenHeight_ = 0;
    Layout layout_;
    QImage canvas_; // the persistent image: what is drawn on the window itself
};

} // namespace kj
