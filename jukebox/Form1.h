// The jukebox's one window. It shows the jukebox's state (model/Jukebox) and drives it from the
// keys, the clicks, the player's poll and the capture; what follows from a change for the player
// and the screen is wired here. The elements and timers are the Screen's, each under its own
// name; the procedures of each area live in their own source file (Form1<Area>.cpp) and are
// declared in that area's block.
//
// Event wiring: each element's signal goes to its handler on_<element>_<signal> in the area's
// block (for example `on_timKillStatus_timeout`, or `on_Form1_CardClicked` for the window's own
// signal), connected in one place, `WireEvents`. Key events of every element reach Form1's own
// keyPressEvent/keyReleaseEvent first (key preview); closing the window runs closeEvent.
#pragma once

#include "jukebox/Screen.h"
#include "jukebox/browser/cards/CardTags.h"
#include "jukebox/browser/cards/CoverLoader.h"
#include "jukebox/browser/cards/CoverPictures.h"
#include "jukebox/browser/keys/HeldKey.h"
#include "jukebox/browser/keys/KeyDispatch.h"
#include "jukebox/core/Dynamic.h"
#include "jukebox/core/Layout.h"
#include "jukebox/core/Settings.h"
#include "jukebox/core/elements/TextField.h"
#include "jukebox/library/BootProgress.h"
#include "jukebox/library/Position.h"
#include "jukebox/library/RandomPlay.h"
#include "jukebox/model/Jukebox.h"
#include "jukebox/venue/Venue.h"
#include "jukebox/visualizer/ElementPane.h"
#include "jukebox/visualizer/VisualizerState.h"
#include "platform/capture/CaptureDevice.h"

#include <QImage>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class QSocketNotifier;

namespace kj {

class StopSignals;
namespace capture {
class CaptureDevices;
}
namespace visualizer {
class CaptureFeed;
}
namespace winamp {
class StatusPoll;
struct PollQuery;
struct PollReply;
} // namespace winamp

enum class MessageIcon { None, Error, Warning };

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
};

class Form1 : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Kestrivane Jukebox v 1.0";

    explicit Form1(Form1Options options = {});
    ~Form1() override;

    // Shows the window maximised over the whole screen.
    void ShowFullScreen();

    // The jukebox's state, which this window shows and drives.
    Jukebox& Model() { return model_; }
    const Jukebox& Model() const { return model_; }
    // The elements and timers of the window.
    Screen& View() { return screen_; }
    const Screen& View() const { return screen_; }

    // ---- Files (Form1.cpp) ---------------------------------------------------------------
    const std::filesystem::path& ProgramFolder() const { return programFolder_; }
    std::filesystem::path SettingsPath() const { return kj::SettingsPath(programFolder_); }
    std::string ReadSetting(std::string_view section, std::string_view key,
                            std::size_t capacity) const;
    bool WriteSetting(std::string_view section, std::string_view key, std::string_view value) const;
    // A file that could not be saved (a full disk, a folder made read-only) keeps its old
    // contents; that is said on the standard error, so that it does not pass for saved.
    static void ReportUnsaved(const std::filesystem::path& file);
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
    void EndProgram(int status = 0);
    bool Ending() const { return ending_; }

    // ---- Start-up and shutdown (Form1Boot.cpp) -------------------------------------------
    // Restores the song, the shuffle mode, the volume and the visualizer mode that the last
    // shutdown saved. Called by the boot only.
    void SearchForFirstSong();
    // The player's message table, sent to WinAMPhWnd: the one way every area talks to the player.
    library::PlayerSenders Winamp() const;
    // The player's window, 0 when none was found.
    std::int32_t PlayerWindow() const { return WinAMPhWnd; }
    // Talks to the player of window `hwnd` from now on (a window built without the start-up).
    void AttachPlayer(std::int32_t hwnd) { WinAMPhWnd = hwnd; }
    // The shutdown has run (it runs once, however the window is closed).
    bool ShutDown() const { return shutDown_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_timstart_timeout();

private:
    void WireEvents();
    bool ConnectToWinamp();
    void Shutdown();
    void CatchStopSignals();

    Jukebox model_;
    Screen screen_{this};
    bool shutDown_ = false;
    pid_t playerPid_ = -1; // the player this run started, until it has been collected
    std::unique_ptr<StopSignals> stopSignals_;
    std::unique_ptr<QSocketNotifier> stopNotifier_;

public:
    // ---- Screen layout and look (Form1Look.cpp) ------------------------------------------
    // Puts the cursor frame's left and top on card `Index` (0..9); other indexes leave it.
    void MoveCursor(int Index);
    // Sizes the volume slider to `Volumelevel`: it grows upwards from `VolBaseline`.
    void PlaceVolumeSlider();
    // The figures the layout was made from.
    const Layout& ScreenLayout() const { return layout_; }
    // Draws a picture stretched over a rectangle of the window's persistent image.
    void PaintPicture(const QImage& picture, const Rect& where);

    // ---- Winamp link (Form1Winamp.cpp) ---------------------------------------------------

    // ---- Library and playlists (Form1Library.cpp) ----------------------------------------
    // PlayList1 := the entries of the player's "winamp.m3u", added after those it holds.
    void GetM3UFile();
    // Hands List2 to the player: its playlist emptied, the songs appended, "winamp.m3u" written.
    void AddSongsToWinamp();
    // Plays a random song from the pool RandomList, refilled from PlayList1 when empty, and puts
    // the page on it.
    void GetRandomSong();

private:
    // The player's playlist rebuilt from the music folders of "Dirs", with the player's own
    // extensions; an empty "Dirs" shows its message and closes the window. False then.
    bool BuildLibrary();
    // No song found: blank cards, and where the songs go on the screen and the standard error.
    void ShowEmptyLibrary();

    library::UniformSource uniform_;
    // With "BootProgress" on, the boot's progress under "Please Be Patient....", while the
    // library is built.
    std::optional<library::BootProgress> bootProgress_;
    // "BatchHandOver": the songs go to a player that takes them in batches.
    bool batchHandOver_ = false;

public:
    // ---- Song browser (Form1Browser.cpp) -------------------------------------------------
    // Fills card `labelnum` (0..9) from the song file `Sfilename`; an empty name blanks the card.
    void Getid3tag(const std::string& Sfilename, int labelnum);
    // Shows the covers of album `Album` (tag text, spaces trimmed) from "Albums" beside the
    // program; a cover not found, or that is no picture, hides its element.
    void GetAlbum(const std::string& Album);
    // Shows the covers of the song file `songPath`: its album's from "Albums", else its
    // embedded pictures, else the pictures in its folder. They are found and decoded off the
    // window's thread and shown when ready.
    void ShowCoversOf(const std::string& songPath);
    // Whether covers asked for are still being found.
    bool CoversPending() const { return coverLoader_.pending(); }
    // Asks the player to play the entry on the selected card (PageStart() + CurrentCard); the
    // caller has made sure the card is not empty.
    void PlaySelectedCard();
    // The enter command: shows the frame and, unless the selected card is empty, plays it and
    // shows it in the now-playing block with its covers.
    void EnterCard();

private slots:
    void on_PlayList1_currentChanged(int index); // the page rebuild
    void on_Form1_CardClicked(int Index);        // selects and plays card Index
    void on_timKillcursor_timeout();             // hides the frame

private:
    // Card `card`'s title and artist on the now-playing lines.
    void ShowCardAsPlaying(int card);
    // The selected card's title and artist go to the now-playing lines, and the player's
    // title is noted so the status poll does not take this song for a change of its own.
    void ShowSelectedAsPlaying();
    // A song the player moved to: the frame goes to card 0, the first card of the page that now
    // starts at it, and its title and artist go to the now-playing lines.
    void ShowPageStartAsPlaying();
    // Draws card i at once, while the next cards are still being read.
    void RepaintCard(int i);
    // Puts the two pictures into the cover elements; an element without one is hidden and
    // keeps the picture it had.
    void ShowCovers(const browser::CoverPictures& covers);

    // The tags the cards and covers read, with the texts of the songs read lately.
    browser::CardTags cardTags_;
    browser::CoverLoader coverLoader_{
        [this](const browser::CoverPictures& covers) { ShowCovers(covers); }};

public:
    // ---- Keyboard commands (Form1Keys.cpp) -----------------------------------------------
    // Plays the entry whose number was typed into JumpString.
    void JumptoPos();

    // ---- Venue: requests and credits (Form1Venue.cpp) ---------------------------------------
    // "Queue", "MaxQueue", "Credits" and "SongsPerCoin" read, and the waiting requests and the
    // credits of the last run restored. Called by the boot once PlayList1 holds the playlist.
    void SetUpVenue();
    // A song chosen by enter, a click or a typed number: true when it is to play at once.
    // Otherwise it waits in the queue, or it was refused and the status line says why.
    bool ChooseSong(library::Position entry);
    // Plays the first waiting request and puts the page on it; false when none waits.
    bool PlayNextRequest();
    // A song that ends with no request waiting is followed by a random song: with shuffle on,
    // or with the queue's "FillWithRandom" on, so that a venue's music does not stop at the end
    // of the library.
    bool RandomAtSongEnd() const;

private:
    // A coin: its credits added, kept and shown.
    void InsertCoin();
    // Keeps the changed queue and credits in their files and shows them on the status line;
    // with `showPlaces`, the cards are rebuilt with the places in the queue.
    void VenueChanged(bool showPlaces);
    // The entry the player plays or holds paused; none when it is stopped.
    std::optional<library::Position> PlayingEntry() const;
    // The venue's counts, shown from now on under the playing time, above any message.
    void SetVenueCounts(const std::string& counts);

public:
    // ---- Status line (Form1.cpp) ---------------------------------------------------------
    // The message lblstatus2 shows; empty for none.
    std::string StatusShown() const;
    // Shows `message` on lblstatus2 (the venue's counts stay above it); an empty one clears it.
    void ShowStatus(const std::string& message);

public:
    // ---- Visualizer (Form1Visualizer.cpp) ------------------------------------------------
    // The boot's colour-band set-up: "colorbands.jpg" into fg and fg2; fg's width is the band
    // length from "Number of Colors" and "Adjustment Buffer".
    void SetUpColourBand();
    // The end of the boot: InitDevices and StartCapture. The first bubble's offset, the boot's
    // last step, follows when capture stops (at once when the device did not open), unless the
    // program is ending.
    void StartVisualizer();
    // Lists the capture devices in DevicesBox at their device numbers and selects device 0;
    // with none, the "Ack!" box and the program ends without the shutdown.
    void InitDevices();
    // Opens the selected device and starts CaptureLoop; with a device that does not open, the
    // "Ack!" box.
    void StartCapture();
    // From now on the event loop is woken for each buffer: the effect timers and the poll tick
    // once, then DrawData, while hWaveIn is open.
    void CaptureLoop();
    // Resets and closes the device; no buffer is handed on after this.
    void StopCapture();
    // Draws CaptureBuffer on the panes in mode Visnum.
    void DrawData();

    // ---- The visualizer's state ---------------------------------------------------------------
    // Its drawing state and mode (Visnum), which the keys, the boot and the shutdown also use.
    visualizer::VisualizerState& Vis() { return vis; }
    // A capture device is open and its buffers drive the visualizer.
    bool Capturing() const { return hWaveIn != nullptr; }
    // The last buffer captured, which DrawData draws; silence until the first one arrives.
    capture::Buffer& Buffer() { return CaptureBuffer; }
    // The capture devices, at their device numbers; the current one is the one opened.
    const List& Devices() const { return DevicesBox; }

    // ---- The library scan's inputs ---------------------------------------------------------
    const std::vector<std::string>& Extensions() const { return ExtPatterns; }
    const std::vector<std::string>& MusicFolders() const { return MusicDirs; }

private:
    std::int32_t WinAMPhWnd = 0; // the player's window, 0 when none was found
    std::string WinampPath;      // the player's folder, ending in "/"
    Dynamic VolumeChunk;         // the slider's pixels per volume step
    Dynamic VolBaseline;         // the slider's bottom edge
    // The visualizer's state under its own names (xColor, xSpeed, xBuffer as numbers, xCount,
    // visColorX1, viscolorX2, visColor, visColor2, AlbumX, albumY, BubbleX, BubbleY, ...).
    visualizer::VisualizerState vis;
    // Capture: the open device (none: 0) and its buffer.
    std::unique_ptr<capture::CaptureDevice> hWaveIn;
    capture::Buffer CaptureBuffer = SilentBuffer();
    std::unique_ptr<visualizer::CaptureFeed> captureFeed_; // wakes the loop while hWaveIn is open
    bool bootTailPending_ = false;                         // the boot's last step waits for it

    // Library scan: the player's extensions, the music folders, and the folders and songs found.
    std::vector<std::string> ExtPatterns;
    std::vector<std::string> MusicDirs;
    List List1;
    List List2;
    mutable TextField dirty{"Text1"}; // every value read from the settings passes through it
    List DevicesBox;                  // the drop-down list of capture devices

public:
signals:
    // A click on the title, artist or number of card `Index`.
    void CardClicked(int Index);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Keyboard commands (Form1Keys.cpp): key down runs the command of the key, key up starts
    // the timer that hides the frame.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private slots:
    void on_timKillStatus_timeout();
    // Winamp link (Form1Winamp.cpp): the now-playing poll.
    void on_Update_timeout();
    // The visualizer's effect timers (Form1Visualizer.cpp).
    void on_Timer1_timeout();
    void on_Timer2_timeout();
    void on_TL_timeout();
    void on_TR_timeout();
    void on_timbubcheck_timeout();

private:
    void CreateElements();

    // The look, in the order of the window's creation (Form1Look.cpp).
    void ApplyLook();
    void LayoutCards();
    void LayoutNowPlayingAndSlider();
    void LayoutStatusFonts();
    void LayoutCoversPanesAndPictures();

    // Keyboard commands (Form1Keys.cpp).
    void RunCommand(const browser::KeyCommand& key);
    // A volume key: the player steps its volume and the slider follows, unless at the end.
    void StepVolume(bool up);
    browser::HeldKey coinKey_; // one coin per press of the coin key, whatever its repeats

    // Winamp link (Form1Winamp.cpp).
    void ShowPoll(const winamp::PollQuery& query, const winamp::PollReply& reply);
    void FollowSongChange(const std::string& title, std::int64_t current);
    bool PlayerAnswers() const;
    std::int64_t playState_ = 1; // the player's state at the last poll: playing at start
    std::unique_ptr<winamp::StatusPoll> poll_;
    std::chrono::steady_clock::time_point pollAskedAt_;
    std::chrono::steady_clock::time_point soundAsked_; // when the poll last asked where sound goes
    bool playerAnswered_ = true;
    // The player's current entry at the last song change: one the poll saw, or one the jukebox
    // started itself (which the poll does not see as a change).
    std::int64_t playerCurrent_ = 0;
    // The visualizer (Form1Visualizer.cpp).
    static capture::Buffer SilentBuffer();
    // The effect timers' switches: into the state before a step, back onto the timers after it.
    void ReadEffectTimers();
    void ApplyEffectTimers();
    // A device that has stopped delivering: closed, and the visualizer stands still.
    void DropDevice();
    void FinishBoot();
    // The timers that tick once per captured buffer while capture runs, with their ticks.
    static constexpr std::size_t kPacedTimers = 6;
    std::array<Timer*, kPacedTimers> PacedTimers();
    void CaptureTick(bool filled);

    std::filesystem::path programFolder_;
    std::filesystem::path pictureFolder_;
    bool start_;
    std::function<void(const std::string&, MessageIcon, const std::string&)> messageBox_;
    std::function<void(int)> endProgram_;
    bool ending_ = false;
    std::unique_ptr<capture::CaptureDevices> devices_; // what DevicesBox lists
    visualizer::ElementPane leftCanvas_{screen_.picleft}, rightCanvas_{screen_.picright};
    visualizer::Random random_ = visualizer::clockRandom();
    double screenWidth_ = 0, screenHeight_ = 0;
    Layout layout_;
    QImage canvas_; // the persistent image: what is drawn on the window itself
};

} // namespace kj
