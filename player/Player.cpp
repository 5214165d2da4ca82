/*
 * Player turns the window's messages into playlist changes and Playback calls. handle sends each
 * message by kind to user, command or copyData, then runs refreshQueue so the entry that follows
 * the playing one stays queued in Playback. Four optional indices into the playlist hold the
 * shared state: playing_, queued_, tried_ and handed_. nowPlaying sets playing_ and clears the
 * other three when a song starts. songEnded takes Playback's events and either promotes the queued
 * entry or plays the following one. Title changes go to titleSink_, and the path of each new entry
 * goes to entrySink_.
 */
#include "player/Player.h"

#include "platform/messages/PathBatch.h"
#include "player/M3u.h"
#include "player/Title.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kj::player {

using win::LRESULT;

bool Player::WellFormed(const win::WindowMessage& m) {
    // Only a WM_COPYDATA batch of kind kAddFiles is checked, and it fails when SplitPaths finds no
    // value; every other message passes.
    return m.message != win::WM_COPYDATA ||
           static_cast<std::uint64_t>(m.lParam) != msg::kAddFiles ||
           wire::SplitPaths(m.data).has_value();
}

bool Player::OnlyAsks(const win::WindowMessage& m) {
    if (m.message != win::WM_USER)
        return false;
    switch (m.lParam) {
    case msg::kPlaying:
    case msg::kPosition:
    case msg::kCurrent:
    case msg::kStreamInfo:
    case msg::kSoundOutput:
    case msg::kTakesAddFiles:
    case msg::kHandedOver:
        return true;
    default:
        return false;
    }
}

Player::Player(Playback& playback, std::filesystem::path folder)
    : playback_(playback), folder_(std::move(folder)), title_(kIdleTitle) {}

void Player::onTitle(std::function<void(const std::string&)> sink) {
    titleSink_ = std::move(sink);
    if (titleSink_)
        titleSink_(title_);
}

void Player::setTitle(std::string title) {
    title_ = std::move(title);
    if (titleSink_)
        titleSink_(title_);
}

void Player::loadPlaylist() {
    for (Entry& e : ReadM3u(folder_ / "winamp.m3u")) {
        if (entrySink_)
            entrySink_(e.path);
        playlist_.append(std::move(e));
    }
}

bool Player::savePlaylist(std::string* error) {
    return WriteM3u(folder_ / "winamp.m3u", playlist_.entries(), error);
}

LRESULT Player::handle(const win::WindowMessage& m) {
    const LRESULT result = dispatch(m);
    // Runs after every message, because any message may change the playlist, repeat_ or handed_,
    // which decide what follows the playing song.
    refreshQueue();
    return result;
}

LRESULT Player::dispatch(const win::WindowMessage& m) {
    switch (m.message) {
    case win::WM_USER:
        return user(m);
    case win::WM_COMMAND:
        return command(m.wParam);
    case win::WM_COPYDATA:
        return copyData(m);
    case win::WM_CLOSE:
        closeRequested_ = true;
        return 0;
    default:
        return 0;
    }
}

LRESULT Player::user(const win::WindowMessage& m) {
    const auto w = static_cast<std::intptr_t>(m.wParam);
    switch (m.lParam) {
    case msg::kClearPlaylist:
        playlist_.clear();
        playing_.reset(); // a song still playing ends without a successor
        // queued_ is left alone here: the refreshQueue in handle finds following() empty and drops
        // it from Playback.
        handed_.reset();
        return 0;
    case msg::kWritePlaylist:
        if (std::string error; !savePlaylist(&error))
            std::fprintf(stderr, "winamp.exe: %s\n", error.c_str());
        // The current entry is returned even when saving fails; the reason goes only to stderr.
        return static_cast<LRESULT>(playlist_.current());
    case msg::kPlaying:
        switch (playback_.state()) {
        case Playback::State::Playing:
            return msg::state::kPlaying;
        case Playback::State::Paused:
            return msg::state::kPaused;
        case Playback::State::Stopped:
            return msg::state::kStopped;
        }
        // Reached only for a state value outside the three named ones.
        return msg::state::kStopped;
    case msg::kPosition:
        if (w == 0)
            return static_cast<LRESULT>(playback_.positionMs());
        if (w == 1)
            return static_cast<LRESULT>(LengthSeconds(playback_.info().durationMs));
        return 0;
    case msg::kSetCurrent:
        // A negative index is ignored, and setCurrent refuses an index past the end.
        if (w >= 0)
            playlist_.setCurrent(static_cast<std::size_t>(w));
        return 0;
    case msg::kSetVolume:
        // The volume is clamped to 0..255, so 300 becomes 255 and -4 becomes 0.
        playback_.setVolume(static_cast<double>(std::clamp<std::intptr_t>(w, 0, 255)));
        return 0;
    case msg::kCurrent:
        return static_cast<LRESULT>(playlist_.current());
    case msg::kSoundOutput:
        switch (playback_.output()) {
        case Playback::Output::Real:
            return msg::kOutputReal;
        case Playback::Output::Silent:
            return msg::kOutputSilent;
        case Playback::Output::None:
            return 0;
        }
        return 0;
    case msg::kTakesAddFiles:
        return static_cast<LRESULT>(msg::kAddFiles);
    case msg::kHandOver:
        // A negative index withdraws the entry handed over and counts as success.
        if (w < 0) {
            handed_.reset();
            return 1;
        }
        // A follower heard meanwhile is taken up first: what is handed over follows the song
        // that plays now, and only while it plays.
        songEnded();
        // Refused when nothing plays, when the song is paused or stopped, or when the index is
        // outside the list (with 5 entries, w = 5 gives 0).
        if (!playing_ || playback_.state() != Playback::State::Playing ||
            static_cast<std::size_t>(w) >= playlist_.size())
            return 0;
        handed_ = static_cast<std::size_t>(w);
        return 1;
    case msg::kHandedOver:
        // Answers index + 1 so that 0 can mean none; entry 0 handed over answers 1.
        return handed_ ? static_cast<LRESULT>(*handed_) + 1 : 0;
    case msg::kStreamInfo: {
        const StreamInfo info = playback_.info();
        if (w == 0)
            return info.sampleRate / 1000;
        if (w == 1)
            return info.bitRate / 1000;
        if (w == 2)
            return info.channels;
        return 0;
    }
    default:
        return 0;
    }
}

LRESULT Player::command(win::WPARAM id) {
    switch (static_cast<long>(id)) {
    case msg::kPlay:
    case msg::kPlayCurrent:
        // playFrom skips forward past entries that fail to play.
        if (!playlist_.empty())
            playFrom(playlist_.current());
        return 0;
    case msg::kPrevious:
        // previous() stays at 0 on the first entry, while next() wraps to 0 whatever repeat_ is.
        if (const auto i = playlist_.previous())
            playFrom(*i);
        return 0;
    case msg::kNext:
        if (const auto i = playlist_.next())
            playFrom(*i);
        return 0;
    case msg::kLast:
        if (const auto i = playlist_.last())
            playlist_.setCurrent(*i);
        return 0;
    case msg::kPause:
        playback_.togglePause();
        return 0;
    case msg::kStop:
        // Clears queued_ and handed_ so nothing follows the stopped song.
        queued_.reset();
        handed_.reset();
        playback_.stop();
        return 0;
    case msg::kRepeat:
        repeat_ = !repeat_;
        return 0;
    case msg::kVolumeUp:
        // 2.55 is one hundredth of 255, the top of the kSetVolume range.
        playback_.setVolume(playback_.volume() + kVolumeStep);
        return 0;
    case msg::kVolumeDown:
        playback_.setVolume(playback_.volume() - kVolumeStep);
        return 0;
    default:
        return 0;
    }
}

LRESULT Player::copyData(const win::WindowMessage& m) {
    if (static_cast<std::uint64_t>(m.lParam) == msg::kAddFiles) {
        // The window has closed the connection of a malformed batch (WellFormed) already.
        const auto paths = wire::SplitPaths(m.data);
        if (!paths)
            return 0;
        // Each path is taken or refused as its own WM_COPYDATA would be.
        LRESULT added = 0;
        // The return value counts only the paths FitsM3u accepts, so 3 paths with 1 refused answer
        // 2.
        for (const std::string_view path : *paths)
            if (FitsM3u(path)) {
                append(std::string(path));
                ++added;
            }
        return added;
    }
    if (static_cast<std::uint64_t>(m.lParam) != msg::kAddFile)
        return 0;
    // The path ends at its NUL.
    const std::string path(m.data.begin(), std::ranges::find(m.data, std::uint8_t{0}));
    if (!FitsM3u(path))
        return 0;
    append(path);
    return 1;
}

void Player::append(std::string path) {
    if (entrySink_)
        entrySink_(path);
    // A new entry starts with length -1 and an empty name until nowPlaying measures it.
    playlist_.append(Entry{std::move(path), -1, {}});
}

void Player::playFrom(std::size_t index) {
    std::optional<std::size_t> i = index;
    // The count of tries is capped at the list size, so a list where no entry plays ends even with
    // repeat on. For example, 3 failing entries starting at 1 try 1, 2 and 0, then stop.
    for (std::size_t tries = 0; i && tries < playlist_.size(); ++tries) {
        Entry& entry = playlist_.at(*i);
        std::string error;
        if (playback_.play(entry.path, &error)) {
            nowPlaying(*i);
            return;
        }
        std::fprintf(stderr, "winamp.exe: skipped %s\n", error.c_str());
        i = playlist_.following(*i, repeat_);
    }
    // Nothing in reach plays, so nothing may stay queued or handed over.
    queued_.reset();
    handed_.reset();
    playback_.stop();
}

void Player::nowPlaying(std::size_t i) {
    Entry& entry = playlist_.at(i);
    const StreamInfo info = playback_.info();
    // The duration is rounded to whole seconds: 215600 ms gives 216.
    entry.seconds = static_cast<int>(std::llround(info.durationMs / 1000.0));
    entry.display = DisplayName(info.artist, info.title, entry.path);
    playlist_.setCurrent(i);
    playing_ = i;
    queued_.reset();
    // Clearing queued_ and tried_ lets the next refreshQueue queue the successor of this song
    // afresh.
    tried_.reset();
    handed_.reset(); // it has played, or a song was chosen instead
    setTitle(WindowTitle(i, entry.display));
}

void Player::songEnded() {
    // takeEvent hands over one pending event; each call of songEnded handles at most one.
    switch (playback_.takeEvent()) {
    case Playback::Event::Advanced:
        // The bound check covers a list that shrank while the entry waited in Playback.
        if (queued_ && *queued_ < playlist_.size())
            nowPlaying(*queued_);
        break;
    case Playback::Event::Ended:
        queued_.reset();
        // After a clear, playing_ is empty and the song ends with no successor.
        if (!playing_)
            break;
        if (const auto i = following())
            playFrom(*i);
        else
            playing_.reset();
        break;
    case Playback::Event::None:
        break;
    }
    refreshQueue();
}

std::optional<std::size_t> Player::following() const {
    if (!playing_)
        return std::nullopt;
    // An entry handed over comes before the playlist's order.
    return handed_ ? handed_ : playlist_.following(*playing_, repeat_);
}

void Player::refreshQueue() {
    const auto want = following();
    // The wanted successor changed, for example because repeat was toggled or an entry was handed
    // over, so the queued one is taken back from Playback.
    if (queued_ && queued_ != want) {
        playback_.dropQueued();
        queued_.reset();
        tried_.reset();
    }
    // tried_ keeps a run that already failed from being retried on every later message, until the
    // wanted entry changes.
    if (queued_ || !want || tried_ == want || !playback_.needsNext())
        return;
    tried_ = want;
    auto i = want;
    for (std::size_t tries = 0; i && tries < playlist_.size(); ++tries) {
        std::string error;
        if (playback_.queue(playlist_.at(*i).path, &error)) {
            queued_ = i;
            return;
        }
        std::fprintf(stderr, "winamp.exe: skipped %s\n", error.c_str());
        if (handed_) {
            // The jukebox sees it given back and starts a song of its own at the end; until
            // then the playlist's next is queued.
            handed_.reset();
            // handed_ is now empty, so this call cannot recurse again. Its want is the playlist's
            // next, which differs from tried_ unless both are the same entry.
            refreshQueue();
            return;
        }
        i = playlist_.following(*i, repeat_);
    }
}

} // namespace kj::player
