/*
 * Translates remote-control requests into the player's window messages, and the player's state
 * into the property values a remote reads. Commands go through MessagesFor, StepEntry,
 * MessagesToPlay and VolumeMessage, which build WM_COMMAND or WM_USER messages from the player's
 * message table. In the other direction, two View snapshots are compared in ChangedProperties,
 * which uses StatusText, RemoteVolume and Metadata (and, through it, FileUrl) to produce each
 * changed value. The only shared state is the constant no-track id. SessionBusAddress picks the
 * bus to serve on.
 */
#include "player/mpris/MprisRules.h"

#include "platform/messages/PlayerMessageTable.h"

#include <QDBusObjectPath>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>

namespace kj::player::mpris {
namespace {

namespace msg = win::player;

// The command id goes in wParam and lParam is 0; the remaining fields stay empty and false.
win::WindowMessage CommandMessage(std::int64_t id) {
    return {win::WM_COMMAND, static_cast<win::WPARAM>(id), 0, {}, false};
}

// The size is passed explicitly, so every byte of the string is decoded, including any NUL bytes.
QString FromBytes(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A track's id: unique within the playlist, outside the names the interface reserves.
QDBusObjectPath TrackId(std::size_t index) {
    // The id comes from the playlist index alone, so entry 3 reads ".../Track/3" whatever song it
    // holds.
    return QDBusObjectPath(QStringLiteral("/org/kestrivane/Jukebox/Track/%1").arg(index));
}

const QDBusObjectPath kNoTrack(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));

} // namespace

std::vector<win::WindowMessage> MessagesFor(Command command, Playback::State state) {
    using S = Playback::State;
    switch (command) {
    case Command::Play:
        // From Paused, Play is carried out by the pause message rather than the play one; from
        // Playing it sends nothing.
        if (state == S::Paused)
            return {CommandMessage(msg::kPause)};
        return state == S::Stopped ? std::vector{CommandMessage(msg::kPlay)}
                                   : std::vector<win::WindowMessage>{};
    case Command::Pause:
        return state == S::Playing ? std::vector{CommandMessage(msg::kPause)}
                                   : std::vector<win::WindowMessage>{};
    case Command::PlayPause:
        // Playing and Paused both get the pause message; only Stopped gets play.
        return {CommandMessage(state == S::Stopped ? msg::kPlay : msg::kPause)};
    case Command::Stop:
        return state == S::Stopped ? std::vector<win::WindowMessage>{}
                                   : std::vector{CommandMessage(msg::kStop)};
    case Command::Next:
        return {CommandMessage(msg::kNext)};
    case Command::Previous:
        return {CommandMessage(msg::kPrevious)};
    }
    // Reached only for a value outside the enumerators, which gives no messages.
    return {};
}

// With count 5, a forward step from 4 wraps to 0, a backward step from 0 stays at 0, and a `from`
// of 7 is first clamped to 4, so a backward step gives 3. An empty list gives 0 even though no
// entry exists.
std::size_t StepEntry(std::size_t from, std::size_t count, bool forward) {
    if (count == 0)
        return 0;
    if (from >= count) // the list shrank under a burst: its last entry
        from = count - 1;
    if (forward)
        return from + 1 < count ? from + 1 : 0;
    return from == 0 ? 0 : from - 1;
}

std::vector<win::WindowMessage> MessagesToPlay(std::size_t entry) {
    // The order matters: the entry has to be current before the play command acts on the current
    // entry.
    return {{win::WM_USER, static_cast<win::WPARAM>(entry), msg::kSetCurrent, {}, false},
            CommandMessage(msg::kPlay)};
}

win::WindowMessage VolumeMessage(double volume) {
    // NaN counts as silence, like any other value below the range.
    const double clamped = std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
    // The remote's 0..1 is scaled to 0..255 and rounded. For example, 0.5 gives lround(127.5) =
    // 128, 1.5 gives 255 and -1 gives 0.
    return {win::WM_USER,
            static_cast<win::WPARAM>(std::lround(clamped * 255.0)),
            msg::kSetVolume,
            {},
            false};
}

double RemoteVolume(double volume) {
    // No clamping here, so 255 reads as 1.0 and 128 reads as about 0.502.
    return volume / 255.0;
}

QString FileUrl(const std::string& path) {
    // The path's own bytes, escaped one by one: a name that is no UTF-8 still names its file.
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().native();
    const QByteArray bytes(absolute.data(), qsizetype(absolute.size()));
    // toPercentEncoding leaves letters, digits, "-._~" and the listed characters as they are. A
    // space becomes %20, and a non-UTF-8 byte 0xE9 becomes %E9.
    return QStringLiteral("file://") +
           QString::fromLatin1(bytes.toPercentEncoding("/!$&'()*+,;=:@"));
}

QString StatusText(Playback::State state) {
    switch (state) {
    case Playback::State::Playing:
        return QStringLiteral("Playing");
    case Playback::State::Paused:
        return QStringLiteral("Paused");
    case Playback::State::Stopped:
        // Stopped breaks out to the shared return, so an out-of-range state also reads "Stopped".
        break;
    }
    return QStringLiteral("Stopped");
}

QVariantMap Metadata(const std::optional<Track>& track) {
    if (!track)
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(kNoTrack)}};
    const StreamInfo& info = track->info;
    QVariantMap m{{QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId(track->index))}};
    // A song without a title shows its file stem: "/m/Song.mp3" gives "Song".
    m[QStringLiteral("xesam:title")] =
        info.title.empty() ? FromBytes(std::filesystem::path(track->path).stem().string())
                           : FromBytes(info.title);
    if (!info.artist.empty())
        m[QStringLiteral("xesam:artist")] = QStringList{FromBytes(info.artist)};
    if (!info.album.empty())
        m[QStringLiteral("xesam:album")] = FromBytes(info.album);
    if (info.durationMs > 0)
        m[QStringLiteral("mpris:length")] = qlonglong(info.durationMs) * 1000;
    m[QStringLiteral("xesam:url")] = FileUrl(track->path);
    if (!track->artUrl.isEmpty())
        m[QStringLiteral("mpris:artUrl")] = track->artUrl;
    return m;
}

// Views that are equal give an empty map. The track is compared with Track's defaulted ==, so any
// change to its index, path, info or picture resends the whole Metadata.
QVariantMap ChangedProperties(const View& before, const View& now) {
    QVariantMap changed;
    if (before.state != now.state)
        changed[QStringLiteral("PlaybackStatus")] = StatusText(now.state);
    if (before.volume != now.volume)
        changed[QStringLiteral("Volume")] = RemoteVolume(now.volume);
    if (before.track != now.track)
        changed[QStringLiteral("Metadata")] = Metadata(now.track);
    if (before.hasSongs != now.hasSongs)
        for (const char* name : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious"})
            changed[QString::fromLatin1(name)] = now.hasSongs;
    return changed;
}

QString SessionBusAddress(const char* address, const char* runtimeFolder) {
    // A non-empty address is taken as given and decoded in the local 8-bit encoding.
    if (address && *address)
        return QString::fromLocal8Bit(address);
    if (!runtimeFolder || !*runtimeFolder)
        return {};
    const std::filesystem::path socket = std::filesystem::path(runtimeFolder) / "bus";
    std::error_code ec;
    // Only an existing socket named "bus" counts. Errors while checking count as no bus.
    if (!std::filesystem::is_socket(socket, ec))
        return {};
    // Bytes outside the address format's plain set go in as %XX.
    QString text = QStringLiteral("unix:path=");
    // "/run/user/1000/bus" stays as it is, while a space becomes "%20". The hex digits come out in
    // lowercase.
    for (const unsigned char c : socket.native()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') ||
                           std::string_view("-_/.\\*").find(char(c)) != std::string_view::npos;
        if (plain)
            text += QChar(c);
        else
            text += u'%' + QStringLiteral("%1").arg(c, 2, 16, QChar(u'0'));
    }
    return text;
}

} // namespace kj::player::mpris
