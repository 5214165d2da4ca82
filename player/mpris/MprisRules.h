#pragma once
// The rules of the desktop's remote control: which of the player's messages a remote command
// stands for, how the volume and the playing song read there, and which properties a change
// touches. Plain functions, so that they are checked without a bus.
#include "platform/messages/MessageWindow.h"
#include "player/Playback.h"

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kj::player::mpris {

enum class Command { Play, Pause, PlayPause, Stop, Next, Previous };

// The messages of the player's own table that carry out `command` in playing state `state`, in
// order: a remote command does exactly what those messages do. None where it changes nothing
// (Play while playing, Pause while paused or stopped).
std::vector<win::WindowMessage> MessagesFor(Command command, Playback::State state);

// The entry a Next (`forward`) or Previous from entry `from` of a playlist of `count` entries
// plays, as the player's own commands move: after the last comes the first, the first stays the
// first.
std::size_t StepEntry(std::size_t from, std::size_t count, bool forward);

// The messages that play entry `entry`: it becomes current, then the current entry plays.
std::vector<win::WindowMessage> MessagesToPlay(std::size_t entry);

// The message that sets the volume to `volume` as the remote gives it (0.0 silent, 1.0 full;
// beyond either end counts as that end).
win::WindowMessage VolumeMessage(double volume);
// The player's volume (0..255) as the remote reads it.
double RemoteVolume(double volume);

// The URL of the file at `path` (made absolute), every byte of the path outside the plain set
// escaped as it is, whatever its encoding.
QString FileUrl(const std::string& path);

// "Playing", "Paused" or "Stopped".
QString StatusText(Playback::State state);

// The song being played or paused, as the remote shows it.
struct Track {
    std::size_t index = 0; // its entry in the playlist
    std::string path;
    StreamInfo info;
    QString artUrl; // empty: no picture
    bool operator==(const Track&) const = default;
};

// The track metadata: its id, title (the file name without extension when the song has none),
// artist, album, length, file and picture; with no track, the id that says so alone.
QVariantMap Metadata(const std::optional<Track>& track);

// What the remote reads of the player, compared between two moments to tell the remote what
// changed.
struct View {
    Playback::State state = Playback::State::Stopped;
    double volume = 255.0; // 0..255
    std::optional<Track> track;
    bool hasSongs = false; // the playlist is not empty: play, next and previous can act
    bool operator==(const View&) const = default;
};

// The properties of the player interface that differ between `before` and `now`, each with its
// value in `now` (the position is not among them: remotes ask for it).
QVariantMap ChangedProperties(const View& before, const View& now);

// The session bus to serve on: DBUS_SESSION_BUS_ADDRESS when given, else the bus socket in the
// runtime folder when there is one; empty for none. Never launches a bus.
QString SessionBusAddress(const char* address, const char* runtimeFolder);

} // namespace kj::player::mpris
