/*
 * Answers a player's window messages by sending MPD commands over an MpdLink, while mirroring
 * MPD's queue and status into a local playlist and Status. handle dispatches WM_USER queries,
 * WM_COMMAND buttons and WM_COPYDATA file adds. Each command that changes MPD is followed by
 * refreshStatus, which reads the status, pulls queue changes since queueVersion_ through
 * refreshQueue, follows MPD's current song and updates the title. onEvents reacts to the link's
 * idle events and retries, and resync gives a restarted MPD back its queue from the local
 * playlist. positionMs extrapolates from the time of the last status read, so the position
 * advances between reads.
 */
#include "mpdplayer/Bridge.h"

#include "platform/messages/PathBatch.h"
#include "player/M3u.h"
#include "player/StreamInfo.h"
#include "player/Title.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mpd/client.h>
#include <set>
#include <thread>

namespace kj::mpd {

using win::LRESULT;
using Clock = std::chrono::steady_clock;

namespace {

// One step of the volume keys on the 0..255 scale, as the own player steps.
constexpr double kVolumeStep = 2.55;
// The bit rate changes while a song plays without MPD telling: asked for, it is read again when
// older than this.
constexpr auto kBitRateAge = std::chrono::seconds(1);
// How long a song started may take to show its stream format: 25 looks 10 ms apart.
constexpr int kOpenTries = 25;
// At 25 tries 10 ms apart, playAt waits about 250 ms at most, plus the time its status reads take.
constexpr auto kOpenPause = std::chrono::milliseconds(10);

// Outputs that make no sound anyone hears: with only these, the sound goes nowhere.
bool Audible(const mpd_output* o) {
    const char* plugin = mpd_output_get_plugin(o);
    // A null plugin name counts as empty, so only the null and fifo plugins are ruled out by name;
    // a disabled output is never audible.
    const std::string_view name = plugin ? plugin : "";
    return mpd_output_get_enabled(o) && name != "null" && name != "fifo";
}

std::string Tag(const mpd_song* song, mpd_tag_type type) {
    // Only the tag's first value is taken, and a missing tag gives an empty string.
    const char* value = mpd_song_get_tag(song, type, 0);
    return value ? value : "";
}

} // namespace

bool Bridge::WellFormed(const win::WindowMessage& m) {
    // Only an add-files WM_COPYDATA is checked, by whether its payload splits into paths; every
    // other message passes.
    return m.message != win::WM_COPYDATA ||
           static_cast<std::uint64_t>(m.lParam) != msg::kAddFiles ||
           wire::SplitPaths(m.data).has_value();
}

Bridge::Bridge(MpdLink& link, PathMap map, std::filesystem::path folder)
    : link_(link), map_(std::move(map)), folder_(std::move(folder)), title_(player::kIdleTitle) {
    // The position stands where MPD was lost, and is where the song goes on when it is back.
    link_.onLost([this] {
        // The position reached so far is stored with a fresh time, so later positionMs calls start
        // from it.
        status_.elapsedMs = static_cast<unsigned>(positionMs());
        status_.at = Clock::now();
    });
}

void Bridge::onTitle(std::function<void(const std::string&)> sink) {
    titleSink_ = std::move(sink);
    // A new sink is told the current title at once instead of waiting for the next change.
    if (titleSink_)
        titleSink_(title_);
}

void Bridge::setTitle(std::string title) {
    // Equal titles are dropped, so the sink hears only changes.
    if (title == title_)
        return;
    title_ = std::move(title);
    if (titleSink_)
        titleSink_(title_);
}

// --- MPD's state ------------------------------------------------------------------------------

void Bridge::onEvents() {
    const MpdLink::Events events = link_.takeEvents();
    // A retry only reconnects and resyncs; idle bits that came with it are not looked at, since
    // resync reads the outputs and status anyway.
    if (events.retry) {
        if (link_.connect())
            resync();
        return;
    }
    if (events.idle & MPD_IDLE_OUTPUT)
        refreshOutputs();
    // Any queue, player, mixer or options change reads the status again, and that read pulls the
    // queue when its version moved.
    if (events.idle & (MPD_IDLE_QUEUE | MPD_IDLE_PLAYER | MPD_IDLE_MIXER | MPD_IDLE_OPTIONS))
        refreshStatus();
}

void Bridge::resync() {
    if (!link_.get())
        return;
    // The status and position are taken first, because they describe what was playing before MPD
    // was lost.
    const Status before = status_;
    const std::int64_t position = positionMs();
    refreshOutputs();
    std::unique_ptr<mpd_status, decltype(&mpd_status_free)> s(mpd_run_status(link_.get()),
                                                              &mpd_status_free);
    if (!link_.check() || !s)
        return;
    queueVersion_ = 0; // a restarted MPD counts its versions afresh: read the whole queue
    // An empty MPD queue beside a non-empty playlist is taken as MPD having lost its queue, so the
    // playlist's paths are added back and its current entry restored.
    if (mpd_status_get_queue_length(s.get()) == 0 && !playlist_.empty()) {
        // The paths are copied out because clear() empties the entries that the string_views would
        // otherwise point into.
        std::vector<std::string> paths;
        for (const auto& e : playlist_.entries())
            paths.push_back(e.path);
        const std::size_t current = playlist_.current();
        playlist_.clear();
        std::vector<std::string_view> views(paths.begin(), paths.end());
        add(views);
        // The current index is set again after add, because clear dropped it and add only appends.
        playlist_.setCurrent(current);
        if (before.state != msg::state::kStopped && before.song >= 0 &&
            static_cast<std::size_t>(before.song) < playlist_.size()) {
            // Seeking a song that is not playing starts it there, in one step: a song just
            // started cannot be sought until its decoder is open.
            mpd_run_seek_pos(link_.get(), static_cast<unsigned>(before.song),
                             static_cast<unsigned>(position / 1000));
            // Pausing is tried only after the seek succeeded, so a paused song comes back paused
            // at its position.
            if (link_.check() && before.state == msg::state::kPaused)
                mpd_run_pause(link_.get(), true);
            link_.check();
        }
        std::fprintf(stderr,
                     "winamp.exe: gave MPD back its queue of %zu songs (entry %d at %lld ms)\n",
                     playlist_.size(), before.song, static_cast<long long>(position));
        // Add's own refresh may have moved queueVersion_, so it is zeroed again to make the
        // refresh below read the whole rebuilt queue, tags included.
        queueVersion_ = 0;
    }
    refreshStatus();
}

void Bridge::refreshStatus(bool ownAdds) {
    if (!link_.get())
        return;
    // The status is freed on every path out, including when check() fails with a status in hand.
    mpd_status* s = mpd_run_status(link_.get());
    if (!link_.check() || !s) {
        if (s)
            mpd_status_free(s);
        return;
    }
    // Fields MPD does not report keep Status's defaults; for example, without an audio format the
    // sample rate stays as it was initialised.
    Status next;
    switch (mpd_status_get_state(s)) {
    case MPD_STATE_PLAY:
        next.state = msg::state::kPlaying;
        break;
    case MPD_STATE_PAUSE:
        next.state = msg::state::kPaused;
        break;
    // Stop and any other state both count as stopped.
    default:
        next.state = msg::state::kStopped;
        break;
    }
    next.song = mpd_status_get_song_pos(s);
    next.version = mpd_status_get_queue_version(s);
    next.length = mpd_status_get_queue_length(s);
    next.elapsedMs = mpd_status_get_elapsed_ms(s);
    next.kbit = mpd_status_get_kbit_rate(s);
    if (const mpd_audio_format* f = mpd_status_get_audio_format(s)) {
        next.sampleRate = f->sample_rate;
        next.channels = f->channels;
    }
    next.volume = mpd_status_get_volume(s);
    next.repeat = mpd_status_get_repeat(s);
    next.at = Clock::now();
    mpd_status_free(s);

    // The volume is taken from MPD only when it changed, scaled to the 0..255 scale: 40 gives 102.
    // Otherwise volume_ keeps its fraction, so repeated key steps do not drift through rounding. A
    // negative volume leaves it untouched.
    if (next.volume >= 0 && next.volume != status_.volume)
        volume_ = next.volume * kVolumeStep;
    status_ = next;
    // After the bridge's own adds, a playlist as long as MPD's queue is taken as matching it, so
    // the new version is adopted and refreshQueue returns at once.
    if (ownAdds && playlist_.size() == status_.length)
        queueVersion_ = status_.version;
    refreshQueue();
    // MPD moved on by itself or for another client: its song becomes the current entry.
    // Its tags are read once the song has started.
    const bool known = status_.song >= 0 &&
                       static_cast<std::size_t>(status_.song) < playlist_.size() &&
                       !playlist_.at(static_cast<std::size_t>(status_.song)).display.empty();
    // A new song, or the same song whose entry has no display name yet, becomes current and has
    // its tags read; while stopped, the current entry is left alone.
    if (status_.state != msg::state::kStopped && (status_.song != followedSong_ || !known)) {
        followedSong_ = status_.song;
        if (status_.song >= 0)
            playlist_.setCurrent(static_cast<std::size_t>(status_.song));
        readCurrentSong();
    }
    updateTitle();
}

void Bridge::refreshQueue() {
    // An unchanged version and length mean the playlist already matches MPD's queue.
    if (status_.version == queueVersion_ && playlist_.size() == status_.length)
        return;
    // Asks for the songs changed since queueVersion_, with their tags; at version 0 this is the
    // whole queue.
    if (!mpd_send_queue_changes_meta(link_.get(), queueVersion_)) {
        link_.check();
        return;
    }
    // The playlist is grown first so that every reported position has a slot; it is cut to the
    // queue's length only after a complete answer.
    playlist_.resize(std::max<std::size_t>(playlist_.size(), status_.length));
    while (mpd_song* song = mpd_recv_song(link_.get())) {
        const unsigned pos = mpd_song_get_pos(song);
        // A position outside the playlist is skipped, though its song is still freed.
        if (pos < playlist_.size()) {
            player::Entry& e = playlist_.at(pos);
            e.path = map_.toPath(mpd_song_get_uri(song));
            const unsigned ms = mpd_song_get_duration_ms(song);
            // Durations are rounded to whole seconds, so 2500 ms gives 3; an unknown duration of 0
            // is stored as -1.
            e.seconds = ms > 0 ? static_cast<int>(std::lround(ms / 1000.0)) : -1;
            e.display =
                player::DisplayName(Tag(song, MPD_TAG_ARTIST), Tag(song, MPD_TAG_TITLE), e.path);
        }
        mpd_song_free(song);
    }
    mpd_response_finish(link_.get());
    // On a failed answer neither the length nor queueVersion_ changes, so the next refresh asks
    // for the same changes again.
    if (!link_.check())
        return;
    playlist_.resize(status_.length);
    queueVersion_ = status_.version;
}

void Bridge::readCurrentSong() {
    mpd_song* song = mpd_run_current_song(link_.get());
    if (!link_.check() || !song) {
        if (song)
            mpd_song_free(song);
        return;
    }
    const unsigned pos = mpd_song_get_pos(song);
    // durationMs_ is kept even when pos falls outside the playlist, since positionMs and the
    // length query use it.
    durationMs_ = mpd_song_get_duration_ms(song);
    if (pos < playlist_.size()) {
        player::Entry& e = playlist_.at(pos);
        e.seconds = durationMs_ > 0 ? static_cast<int>(std::llround(durationMs_ / 1000.0)) : -1;
        e.display =
            player::DisplayName(Tag(song, MPD_TAG_ARTIST), Tag(song, MPD_TAG_TITLE), e.path);
    }
    mpd_song_free(song);
}

void Bridge::updateTitle() {
    // As the own player: "Winamp" until a song has been started, then the song started last.
    if (status_.state == msg::state::kStopped || status_.song < 0 ||
        static_cast<std::size_t>(status_.song) >= playlist_.size())
        return;
    const auto i = static_cast<std::size_t>(status_.song);
    // The title comes from the song's index and the display name that refreshQueue or
    // readCurrentSong gave its entry.
    setTitle(player::WindowTitle(i, playlist_.at(i).display));
}

void Bridge::refreshOutputs() {
    if (!link_.get() || !mpd_send_outputs(link_.get())) {
        link_.check();
        return;
    }
    // A single audible output is enough, and realOutput_ changes only when the whole answer
    // arrived.
    bool audible = false;
    while (mpd_output* o = mpd_recv_output(link_.get())) {
        audible = audible || Audible(o);
        mpd_output_free(o);
    }
    mpd_response_finish(link_.get());
    if (link_.check())
        realOutput_ = audible;
}

std::vector<std::string> Bridge::decodableExtensions() {
    std::set<std::string> found;
    // Only the suffix pairs of the decoders answer are taken. They are upper-cased and
    // deduplicated through the sorted set, so "mp3" from two plugins gives one "MP3".
    if (!link_.get() || !mpd_send_command(link_.get(), "decoders", nullptr)) {
        link_.check();
        return {};
    }
    while (mpd_pair* pair = mpd_recv_pair_named(link_.get(), "suffix")) {
        std::string suffix = pair->value;
        std::ranges::transform(suffix, suffix.begin(),
                               [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        found.insert(std::move(suffix));
        // Each pair is handed back before the next is received.
        mpd_return_pair(link_.get(), pair);
    }
    mpd_response_finish(link_.get());
    // A broken answer gives no extensions at all rather than a partial list.
    if (!link_.check())
        return {};
    return {found.begin(), found.end()};
}

std::int64_t Bridge::positionMs() const {
    // A playing song's position is the last elapsed time plus the time since that read: 10000 ms
    // read 1.5 s ago gives 11500. It is capped at the song's duration so it never runs past the
    // end.
    std::int64_t ms = status_.elapsedMs;
    if (status_.state == msg::state::kPlaying && link_.connected())
        ms += std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - status_.at)
                  .count();
    if (durationMs_ > 0)
        ms = std::min<std::int64_t>(ms, durationMs_);
    return ms;
}

// --- The messages -----------------------------------------------------------------------------

LRESULT Bridge::handle(const win::WindowMessage& m) {
    switch (m.message) {
    case win::WM_USER:
        return user(m);
    case win::WM_COMMAND:
        return command(m.wParam);
    case win::WM_COPYDATA:
        return copyData(m);
    case win::WM_CLOSE:
        // Closing is only noted here, in closeRequested_; MPD is not told anything.
        closeRequested_ = true;
        return 0;
    default:
        return 0;
    }
}

LRESULT Bridge::user(const win::WindowMessage& m) {
    // wParam is read as signed so that negative indices can be told apart.
    const auto w = static_cast<std::intptr_t>(m.wParam);
    switch (m.lParam) {
    case msg::kClearPlaylist:
        if (link_.get()) {
            mpd_run_clear(link_.get());
            if (link_.check()) {
                playlist_.clear();
                refreshStatus();
            }
        }
        return 0;
    case msg::kWritePlaylist:
        // A failed write is reported on stderr, and either way the answer is the current entry.
        if (std::string error; !savePlaylist(&error))
            std::fprintf(stderr, "winamp.exe: %s\n", error.c_str());
        return static_cast<LRESULT>(playlist_.current());
    case msg::kPlaying:
        return status_.state;
    case msg::kPosition:
        // wParam 0 asks for the position in ms and 1 for the length in seconds, which is 0 while
        // stopped; anything else gets 0.
        if (w == 0)
            return static_cast<LRESULT>(positionMs());
        if (w == 1)
            return status_.state == msg::state::kStopped
                       ? 0
                       : static_cast<LRESULT>(player::LengthSeconds(durationMs_));
        return 0;
    case msg::kSetCurrent:
        // A negative index is ignored; any other index is left to setCurrent.
        if (w >= 0)
            playlist_.setCurrent(static_cast<std::size_t>(w));
        return 0;
    case msg::kSetVolume:
        // The value is clamped first, so 300 sets 255 and -5 sets 0.
        setVolume(static_cast<double>(std::clamp<std::intptr_t>(w, 0, 255)));
        return 0;
    case msg::kCurrent:
        return static_cast<LRESULT>(playlist_.current());
    case msg::kSoundOutput:
        // The answer is silent while disconnected or when no enabled output is audible.
        return link_.connected() && realOutput_ ? msg::kOutputReal : msg::kOutputSilent;
    case msg::kTakesAddFiles:
        return static_cast<LRESULT>(msg::kAddFiles);
    case msg::kHandOver:
    case msg::kHandedOver:
        // MPD's queue is the playlist the jukebox numbers: a song put in after the current one
        // would move every entry behind it. Not taken, so the jukebox starts it at the end.
        return 0;
    case msg::kStreamInfo:
        // The bit rate changes during play, so a status older than kBitRateAge is read again
        // before answering; while stopped, the answer comes from what is already known.
        if (status_.state != msg::state::kStopped && Clock::now() - status_.at > kBitRateAge)
            refreshStatus();
        // The sample rate in Hz is answered in kHz by integer division, so 44100 gives 44.
        if (w == 0)
            return status_.sampleRate / 1000;
        if (w == 1)
            return status_.kbit;
        if (w == 2)
            return status_.channels;
        return 0;
    default:
        return 0;
    }
}

LRESULT Bridge::command(win::WPARAM id) {
    switch (static_cast<long>(id)) {
    case msg::kPlay:
    case msg::kPlayCurrent:
        // Play and play-current both start the current entry, and an empty playlist does nothing.
        if (!playlist_.empty())
            playAt(playlist_.current());
        return 0;
    case msg::kPrevious:
        if (const auto i = playlist_.previous())
            playAt(*i);
        return 0;
    case msg::kNext:
        if (const auto i = playlist_.next())
            playAt(*i);
        return 0;
    case msg::kLast:
        // Last only moves the current entry; it does not start the song.
        if (const auto i = playlist_.last())
            playlist_.setCurrent(*i);
        return 0;
    case msg::kPause:
        // Pause toggles, and only while a song plays or is paused.
        if (link_.get() && status_.state != msg::state::kStopped) {
            mpd_run_toggle_pause(link_.get());
            if (link_.check())
                refreshStatus();
        }
        return 0;
    case msg::kStop:
        if (link_.get()) {
            mpd_run_stop(link_.get());
            if (link_.check())
                refreshStatus();
        }
        return 0;
    case msg::kRepeat:
        if (link_.get()) {
            // Repeat is set to the opposite of what the last status read.
            mpd_run_repeat(link_.get(), !status_.repeat);
            if (link_.check())
                refreshStatus();
        }
        return 0;
    case msg::kVolumeUp:
        // setVolume clamps the stepped value to 0..255 and sends it to MPD.
        setVolume(volume_ + kVolumeStep);
        return 0;
    case msg::kVolumeDown:
        setVolume(volume_ - kVolumeStep);
        return 0;
    default:
        return 0;
    }
}

LRESULT Bridge::copyData(const win::WindowMessage& m) {
    if (static_cast<std::uint64_t>(m.lParam) == msg::kAddFiles) {
        const auto paths = wire::SplitPaths(m.data);
        // A payload that does not split gives 0; otherwise the answer is how many paths MPD took.
        return paths ? static_cast<LRESULT>(add(*paths)) : 0;
    }
    if (static_cast<std::uint64_t>(m.lParam) != msg::kAddFile)
        return 0;
    // A single file's path ends at its first NUL, or at the end of the data when it has none.
    const std::string path(m.data.begin(), std::ranges::find(m.data, std::uint8_t{0}));
    return static_cast<LRESULT>(add({path}));
}

std::size_t Bridge::add(const std::vector<std::string_view>& paths) {
    if (!link_.get())
        return 0;
    // What the playlist file could not give back, or MPD's music folder does not hold, is refused
    // here; the rest goes in command lists, resent after the entry MPD refuses.
    std::vector<std::pair<std::string_view, std::string>> wanted;
    // Paths that FitsM3u rejects or that map to no URI are dropped before MPD sees them and are
    // not counted.
    for (const std::string_view path : paths)
        if (player::FitsM3u(path))
            if (auto uri = map_.toUri(path))
                wanted.emplace_back(path, std::move(*uri));
    // This records whether the playlist matched MPD's queue before these adds, since only then may
    // refreshStatus adopt the new version without reading the queue back.
    const bool mirrored = queueVersion_ == status_.version && playlist_.size() == status_.length;
    std::size_t added = 0, from = 0;
    while (from < wanted.size() && link_.get()) {
        // All remaining paths go in one command list. On a server error, the error location is the
        // index of the refused add, which is also how many were taken before it. With 5 paths and
        // the third refused, taken is 2, those two are appended, and from moves to 3 so the last
        // two are resent.
        mpd_command_list_begin(link_.get(), false);
        for (std::size_t i = from; i < wanted.size(); ++i)
            mpd_send_add(link_.get(), wanted[i].second.c_str());
        mpd_command_list_end(link_.get());
        mpd_response_finish(link_.get());
        std::size_t taken = wanted.size() - from;
        if (mpd_connection_get_error(link_.get()) == MPD_ERROR_SERVER)
            taken = mpd_connection_get_server_error_location(link_.get());
        const bool all = link_.check();
        if (!link_.get())
            break; // lost midway: what MPD took shows in the queue once it is back
        for (std::size_t i = from; i < from + taken; ++i)
            playlist_.append(player::Entry{std::string(wanted[i].first), -1, {}});
        added += taken;
        from += taken + (all ? 0 : 1);
    }
    // The bridge knows what it added: the queue's new version needs no reading back.
    refreshStatus(mirrored);
    return added;
}

void Bridge::playAt(std::size_t index) {
    if (!link_.get())
        return;
    // The current entry is set even when MPD then refuses to play.
    playlist_.setCurrent(index);
    mpd_run_play_pos(link_.get(), static_cast<unsigned>(index));
    if (!link_.check())
        return;
    refreshStatus();
    // The own player answers once the song is open; MPD's decoder opens it a moment later. The
    // stream format is waited for, a bounded while, so that it is known as with the own player.
    for (int i = 0; i < kOpenTries && status_.state == msg::state::kPlaying &&
                    status_.sampleRate == 0 && link_.get();
         ++i) {
        std::this_thread::sleep_for(kOpenPause);
        refreshStatus();
    }
}

void Bridge::setVolume(double volume) {
    // volume_ keeps the unrounded 0..255 value, and MPD gets it rounded on its 0..100 scale: 102
    // gives 40 and 5.1 gives 2.
    volume_ = std::clamp(volume, 0.0, 255.0);
    if (!link_.get())
        return;
    mpd_run_set_volume(link_.get(), static_cast<unsigned>(std::lround(volume_ / kVolumeStep)));
    link_.check(); // MPD without a mixer refuses; the volume is kept for the next one
}

bool Bridge::savePlaylist(std::string* error) {
    // The playlist is written under a fixed file name in folder_, with error filled on failure.
    return player::WriteM3u(folder_ / "winamp.m3u", playlist_.entries(), error);
}

void Bridge::stop() {
    // Without a connection there is nothing to stop.
    if (!link_.get())
        return;
    mpd_run_stop(link_.get());
    link_.check();
}

} // namespace kj::mpd
