// A view that shows nothing and records what the controller asked it to show, in order, as text,
// with the latest of each kept beside for the checks that need only the end state.
#pragma once

#include "jukebox/controller/JukeboxView.h"

#include <array>
#include <string>
#include <vector>

namespace kj::test {

// Each method either overwrites a field with its latest argument or appends a text entry to calls,
// and some do both, so a check on calls sees only the methods that append.
class RecordingView final : public JukeboxView {
public:
    std::vector<std::string> calls;
    // Indexed by the card number passed to ShowCard, which must be 0 to 9.
    std::array<browser::CardText, 10> cards;
    std::string nowTitle, nowArtist, status, counts, elapsed, format;
    StatusFor statusLasts = StatusFor::Shown;
    int selection = 0, mode = 0;
    // Set by HideFrameAfter, which, unlike HideFrameSoon, leaves frame as it was.
    double frameSeconds = 0; // the last HideFrameAfter
    std::string searchLine;
    int gridCursor = -1;
    std::string gridDimmed; // the grid's dimmed keys
    // frame is set by ShowFrame and cleared by HideFrameSoon; polling follows StartPolling and
    // StopPolling; closed and ending stay true once set.
    bool frame = false, polling = false, closed = false, ending = false;
    std::vector<std::string> covers;   // the songs whose covers were asked for
    std::vector<std::string> messages; // the message boxes

    void ShowCard(int i, const browser::CardText& card) override {
        cards[std::size_t(i)] = card;
        calls.push_back("card " + std::to_string(i));
    }
    void ShowNowPlaying(const QString& title, const QString& artist) override {
        // Stored as standard strings so checks compare against plain text; only the title goes
        // into calls.
        nowTitle = title.toStdString(), nowArtist = artist.toStdString();
        calls.push_back("now " + nowTitle);
    }
    void ShowCovers(const std::string& songPath, const QString&) override {
        covers.push_back(songPath);
        calls.push_back("covers");
    }
    // The selection is kept, but it is not put in calls.
    void ShowSelection(int card) override { selection = card; }
    void ShowFrame() override { frame = true; }
    void HideFrameSoon() override {
        frame = false;
        calls.push_back("hide soon");
    }
    void HideFrameAfter(double seconds) override {
        frameSeconds = seconds;
        calls.push_back("hide after");
    }
    void ShowSearchLine(const std::string& line) override { searchLine = line; }
    // Keeps only the last cursor and dimmed keys; the cursor is -1 until the grid is first shown.
    void ShowLetterGrid(int cursor, std::string_view dimmed) override {
        gridCursor = cursor, gridDimmed = dimmed;
    }
    // The level is recorded only as its text.
    void ShowVolume(const Dynamic& level) override { calls.push_back("volume " + level.text()); }
    void ShowStatus(const std::string& text, StatusFor lasts) override {
        status = text, statusLasts = lasts;
        calls.push_back("status " + text);
    }
    void ShowCounts(const std::string& text) override { counts = text; }
    void ShowElapsed(const std::string& text) override { elapsed = text; }
    void ShowFormat(const std::string& text) override { format = text; }
    void ShowBootProgress(const std::string& line) override { calls.push_back("boot " + line); }
    void HideBootProgress() override { calls.push_back("boot done"); }
    void ShowEmptyLibrary(const library::EmptyLibraryNote& note) override {
        calls.push_back("empty " + note.headline);
    }
    void StartPolling() override { polling = true; }
    void StopPolling() override { polling = false; }
    // Returns whatever SetVisualizerMode last stored, 0 before any call.
    int VisualizerMode() const override { return mode; }
    void SetVisualizerMode(int m) override { mode = m; }
    void RunVisualizer() override { calls.push_back("visualizer"); }
    void StopVisualizer() override { calls.push_back("visualizer off"); }
    void Message(const std::string& text, MessageIcon) override { messages.push_back(text); }
    void Close() override {
        closed = true;
        calls.push_back("close");
    }
    void EndProgram(int code) override {
        ending = true;
        calls.push_back("end " + std::to_string(code));
    }
    // True once EndProgram has been called, whatever its code.
    bool Ending() const override { return ending; }
};

} // namespace kj::test
