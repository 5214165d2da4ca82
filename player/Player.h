#pragma once
// The player's answers to its window messages: the playlist, the play commands, the status
// queries, the volume, the title and the playlist file. Runs on the thread that dispatches the
// window; the sound itself runs in Playback.
#include "platform/messages/MessageWindow.h"
#include "platform/messages/PlayerMessageTable.h"
#include "player/Playback.h"
#include "player/Playlist.h"

#include <filesystem>
#include <functional>
#include <string>

namespace kj::player {

// The numbers of the message table.
namespace msg = win::player;

inline constexpr double kVolumeStep = 2.55;

class Player {
public:
    Player(Playback& playback, std::filesystem::path folder);

    // Where the title goes whenever it changes.
    void onTitle(std::function<void(const std::string&)> sink);

    // Where the path of each entry added to the playlist goes (to be measured ahead).
    void onNewEntry(std::function<void(const std::string&)> sink) { entrySink_ = std::move(sink); }

    // Loads "winamp.m3u" of the player folder.
    void loadPlaylist();
    bool savePlaylist(std::string* error = nullptr);

    win::LRESULT handle(const win::WindowMessage& m);
    // False for a message whose payload breaks its kind's shape (a malformed batch of paths):
    // its connection is closed unanswered.
    static bool WellFormed(const win::WindowMessage& m);
    // True for a question that changes nothing (the state, the position, the current entry, the
    // stream): the remote control need not look again after it.
    static bool OnlyAsks(const win::WindowMessage& m);

    // The sound has news (a song ended, the queued one took over, or one may be queued): plays
    // or queues what follows.
    void songEnded();

    bool closeRequested() const { return closeRequested_; }
    const Playlist& playlist() const { return playlist_; }
    bool repeat() const { return repeat_; }
    // The entry started last, while it is in the list.
    std::optional<std::size_t> playing() const { return playing_; }

private:
    win::LRESULT dispatch(const win::WindowMessage& m);
    win::LRESULT user(const win::WindowMessage& m);
    win::LRESULT command(win::WPARAM id);
    win::LRESULT copyData(const win::WindowMessage& m);
    // Plays entry `index`, or the first playable entry after it (wrapping only with repeat).
    void playFrom(std::size_t index);
    // The entry to follow the playing one: the one handed over, else the playlist's next.
    std::optional<std::size_t> following() const;
    // Keeps the entry that follows the playing one queued in the sound, so that it plays on
    // without a gap.
    void refreshQueue();
    // Entry `i` now plays: its length, name, the title and the current entry follow it.
    void nowPlaying(std::size_t i);
    void append(std::string path);
    void setTitle(std::string title);

    Playback& playback_;
    std::filesystem::path folder_;
    Playlist playlist_;
    std::optional<std::size_t> playing_; // the entry started last, while it is in the list
    std::optional<std::size_t> queued_;  // the entry queued to follow it
    std::optional<std::size_t> tried_;   // the entry that queuing began with last
    // The entry handed over to follow the playing one (WM_USER kHandOver), until a song starts.
    std::optional<std::size_t> handed_;
    bool repeat_ = false;
    bool closeRequested_ = false;
    std::string title_;
    std::function<void(const std::string&)> titleSink_;
    std::function<void(const std::string&)> entrySink_;
};

} // namespace kj::player
