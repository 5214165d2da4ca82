#pragma once
// The bridge's answers to the player's window messages, given by MPD: the playlist is MPD's
// queue, the play commands are MPD's, and the status queries are answered from what MPD last
// reported (its idle notifications keep it fresh). Runs on the thread that dispatches the window.
#include "mpdplayer/MpdLink.h"
#include "mpdplayer/PathMap.h"
#include "platform/messages/MessageWindow.h"
#include "platform/messages/PlayerMessageTable.h"
#include "player/Playlist.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kj::mpd {

namespace msg = win::player;

class Bridge {
public:
    Bridge(MpdLink& link, PathMap map, std::filesystem::path folder);

    // Where the title goes whenever it changes.
    void onTitle(std::function<void(const std::string&)> sink);

    win::LRESULT handle(const win::WindowMessage& m);
    // False for a message whose payload breaks its kind's shape (a malformed batch of paths).
    static bool WellFormed(const win::WindowMessage& m);

    // The link's descriptor is readable: MPD changed something, or it may be back.
    void onEvents();
    // Takes up MPD's state after a (re)connection. A queue that MPD lost while it was away (a
    // restart without its state file) is given back, and the song goes on where it was.
    void resync();

    bool savePlaylist(std::string* error = nullptr);
    // The jukebox is closing: the music ends with it, as with the own player.
    void stop();
    bool closeRequested() const { return closeRequested_; }

    const player::Playlist& playlist() const { return playlist_; }
    // The extensions MPD decodes, for "extlist"; empty when MPD does not say.
    std::vector<std::string> decodableExtensions();

private:
    struct Status {
        int state = 0; // msg::state
        int song = -1; // the queue position MPD plays, pauses or stopped at
        unsigned version = 0, length = 0;
        unsigned elapsedMs = 0, kbit = 0, sampleRate = 0, channels = 0;
        int volume = -1;
        bool repeat = false;
        std::chrono::steady_clock::time_point at;
    };

    win::LRESULT user(const win::WindowMessage& m);
    win::LRESULT command(win::WPARAM id);
    win::LRESULT copyData(const win::WindowMessage& m);
    // Adds the paths to MPD's queue in command lists; what MPD refuses is left out. The number
    // added.
    std::size_t add(const std::vector<std::string_view>& paths);
    void playAt(std::size_t index);
    void setVolume(double volume);

    // `ownAdds`: the queue changed only by the bridge's own adds, already in the playlist.
    void refreshStatus(bool ownAdds = false);
    void refreshQueue();
    void refreshOutputs();
    // Reads the playing song's length and tags into its entry.
    void readCurrentSong();
    void updateTitle();
    void setTitle(std::string title);
    std::int64_t positionMs() const;

    MpdLink& link_;
    PathMap map_;
    std::filesystem::path folder_;
    player::Playlist playlist_;
    unsigned queueVersion_ = 0; // the queue version the playlist mirrors
    Status status_;
    int followedSong_ = -1; // the song position of MPD's that the current entry last followed
    std::int64_t durationMs_ = 0;
    double volume_ = 255;
    bool realOutput_ = false;
    bool closeRequested_ = false;
    std::string title_;
    std::function<void(const std::string&)> titleSink_;
};

} // namespace kj::mpd
