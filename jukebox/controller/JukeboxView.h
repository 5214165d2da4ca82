// What the controller asks of whatever shows the jukebox: the window, or a recording view in a
// test. Each call shows one thing the controller decided; the view decides nothing.
#pragma once

#include "jukebox/browser/cards/CardText.h"
#include "jukebox/core/Dynamic.h"
#include "jukebox/library/EmptyLibrary.h"

#include <QString>
#include <string>
#include <string_view>

namespace kj {

enum class MessageIcon { None, Error, Warning };

// How long a status message stays: until another replaces it, or the status timer's moment,
// after which the view reports StatusExpired.
enum class StatusFor { Shown, Moment };

class JukeboxView {
public:
    virtual ~JukeboxView() = default;

    // ---- The page and what plays ----------------------------------------------------------
    // Card `i` (0..9) of the page shows `card`, drawn at once while the next are still read.
    virtual void ShowCard(int i, const browser::CardText& card) = 0;
    virtual void ShowNowPlaying(const QString& title, const QString& artist) = 0;
    // The covers of the song file `songPath`, whose tags name `album`.
    virtual void ShowCovers(const std::string& songPath, const QString& album) = 0;
    // The frame on card `card`; shown, or hidden a moment after the keys are let go.
    virtual void ShowSelection(int card) = 0;
    virtual void ShowFrame() = 0;
    virtual void HideFrameSoon() = 0;
    // The frame hides `seconds` from now, a count under way starting again.
    virtual void HideFrameAfter(double seconds) = 0;
    virtual void ShowVolume(const Dynamic& level) = 0;

    // ---- Finding a song ---------------------------------------------------------------------
    // The search line with its text (what was typed, or where browse is); empty: it hides.
    virtual void ShowSearchLine(const std::string& line) = 0;
    // The letter grid with its cursor on place `cursor` (see search::LetterGrid) and the keys of
    // `dimmed` dimmed; -1 hides it.
    virtual void ShowLetterGrid(int cursor, std::string_view dimmed) = 0;

    // ---- The status lines ------------------------------------------------------------------
    virtual void ShowStatus(const std::string& text, StatusFor lasts) = 0;
    // The venue's counts, under the playing time.
    virtual void ShowCounts(const std::string& counts) = 0;
    virtual void ShowElapsed(const std::string& text) = 0;
    virtual void ShowFormat(const std::string& text) = 0;

    // ---- The boot --------------------------------------------------------------------------
    // A line of the boot's progress, drawn at once (the boot holds the event loop).
    virtual void ShowBootProgress(const std::string& line) = 0;
    virtual void HideBootProgress() = 0;
    virtual void ShowEmptyLibrary(const library::EmptyLibraryNote& note) = 0;

    // ---- The poll's pace and the visualizer --------------------------------------------------
    virtual void StartPolling() = 0;
    virtual void StopPolling() = 0;
    virtual int VisualizerMode() const = 0;
    virtual void SetVisualizerMode(int mode) = 0;
    // The colour band set up and capture started; the boot's last step follows it.
    virtual void RunVisualizer() = 0;
    virtual void StopVisualizer() = 0;

    // ---- The program -----------------------------------------------------------------------
    // A modal message with one OK button; returns once it is dismissed.
    virtual void Message(const std::string& text, MessageIcon icon) = 0;
    // Closes the view; the shutdown runs from there.
    virtual void Close() = 0;
    virtual void EndProgram(int status) = 0;
    virtual bool Ending() const = 0;
};

} // namespace kj
