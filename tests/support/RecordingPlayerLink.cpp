/*
 * Implements the scripted player: each sender, Ask and Title records a line in calls and then
 * answers from player, through User for WM_USER commands and Command for WM_COMMAND ids, which
 * also change player the way the player would. Poll only stores one query; AnswerPoll later runs
 * it through winamp::PollRound with Answer replying to each message, so the test decides when a
 * round completes. With answers false, User returns 0, Command does nothing, Ask gives no value
 * and a poll round gets no reply.
 */
#include "tests/support/RecordingPlayerLink.h"

#include "platform/messages/PlayerMessageTable.h"

#include <algorithm>

namespace kj::test {
namespace {

namespace pm = win::player;

// Text("user", 3, 7) gives "user 3 7", the form the lines of calls take.
std::string Text(const char* kind, std::int64_t a) {
    return std::string(kind) + " " + std::to_string(a);
}

std::string Text(const char* kind, std::int64_t a, std::int64_t b) {
    return Text(kind, a) + " " + std::to_string(b);
}

// The WM_USER questions, which change nothing.
bool IsQuestion(std::int64_t command) {
    // Any command not listed here, an unknown one included, counts as a change in Sent.
    return command == pm::kPlaying || command == pm::kPosition || command == pm::kCurrent ||
           command == pm::kStreamInfo || command == pm::kSoundOutput ||
           command == pm::kTakesAddFiles || command == pm::kHandedOver;
}

} // namespace

std::vector<std::string> RecordingPlayerLink::Sent() const {
    std::vector<std::string> sent;
    for (const std::string& c : calls) {
        // A user line carries its command as the last field, parsed after the last space; ask,
        // title and poll lines are always questions, while connect, attach, limit, reap, copy,
        // command and post lines are always kept.
        const bool question =
            c == "title" || c == "poll" || c.rfind("ask ", 0) == 0 ||
            (c.rfind("user ", 0) == 0 && IsQuestion(std::stoll(c.substr(c.rfind(' ') + 1))));
        if (!question)
            sent.push_back(c);
    }
    return sent;
}

std::string RecordingPlayerLink::TitleNow() const {
    // A current entry below 0 or past the end reads as no title.
    if (player.gone || !player.answers || player.current < 0 ||
        player.current >= std::int64_t(player.playlist.size()))
        return {};
    return player.playlist[std::size_t(player.current)];
}

std::int64_t RecordingPlayerLink::User(std::int64_t wParam, std::int64_t command) {
    if (!player.answers)
        return 0;
    switch (command) {
    case pm::kClearPlaylist:
        player.playlist.clear();
        // Clearing also puts the current entry back to 0.
        player.current = 0;
        return 0;
    case pm::kPlaying:
        return player.state;
    case pm::kPosition:
        // wParam 0 asks for the position in ms, any other value for the length in seconds.
        return wParam == 0 ? player.positionMs : player.lengthSeconds;
    case pm::kSetCurrent:
        player.current = wParam;
        return 0;
    case pm::kSetVolume:
        player.volume = wParam;
        return 0;
    case pm::kCurrent:
        return player.current;
    case pm::kStreamInfo:
        // wParam 0 to 2 picks a field of format, e.g. 1 gives 128 by default; any other value
        // gives 0.
        return wParam >= 0 && wParam < 3 ? player.format[std::size_t(wParam)] : 0;
    case pm::kSoundOutput:
        return player.soundOutput;
    case pm::kHandOver:
        if (!player.takesHandOver)
            return 0;
        // A negative wParam means none, e.g. -5 is stored as -1.
        player.handed = std::max<std::int64_t>(wParam, -1);
        return 1;
    case pm::kHandedOver:
        // Shifted by one so that no entry reads 0 and entry 0 reads 1.
        return player.handed + 1;
    default:
        return 0;
    }
}

void RecordingPlayerLink::Command(std::int64_t id) {
    if (!player.answers)
        return;
    // last is -1 for an empty playlist, so Next there sets current to -1 and Last does too.
    const std::int64_t last = std::int64_t(player.playlist.size()) - 1;
    // Choosing a song or stopping releases the song handed over.
    if (id == pm::kPrevious || id == pm::kNext || id == pm::kPlayCurrent || id == pm::kPlay ||
        id == pm::kStop)
        player.handed = -1;
    switch (id) {
    case pm::kPrevious:
        player.current = std::max<std::int64_t>(0, player.current - 1);
        player.state = pm::state::kPlaying;
        break;
    case pm::kNext:
        // Next stops at the last entry and does not wrap, whatever repeat holds.
        player.current = std::min(last, player.current + 1);
        player.state = pm::state::kPlaying;
        break;
    case pm::kLast:
        player.current = last;
        break;
    case pm::kPlayCurrent:
    case pm::kPlay:
        player.state = pm::state::kPlaying;
        break;
    case pm::kPause:
        // From stopped, Pause leads to paused, not to playing.
        player.state =
            player.state == pm::state::kPaused ? pm::state::kPlaying : pm::state::kPaused;
        break;
    case pm::kStop:
        player.state = pm::state::kStopped;
        break;
    case pm::kRepeat:
        player.repeat = !player.repeat;
        break;
    case pm::kVolumeUp:
        // Volume stays within 0 to 255 in steps of 1.
        player.volume = std::min<std::int64_t>(255, player.volume + 1);
        break;
    case pm::kVolumeDown:
        player.volume = std::max<std::int64_t>(0, player.volume - 1);
        break;
    default:
        break;
    }
}

win::Reply RecordingPlayerLink::Answer(const win::Message& m) {
    if (m.msg == win::WM_GETTEXT)
        return {0, TitleNow()};
    if (m.msg == win::WM_COMMAND) {
        Command(std::int64_t(m.wParam));
        return {};
    }
    // Every other message is taken as WM_USER, with lParam as the command.
    return {User(std::int64_t(m.wParam), std::int64_t(m.lParam)), {}};
}

library::PlayerSenders RecordingPlayerLink::Messages() {
    return {
        [this](std::int64_t wParam, std::int64_t command) {
            calls.push_back(Text("user", wParam, command));
            return User(wParam, command);
        },
        [this](std::int64_t wParam, std::uint64_t dwData, std::string_view data) {
            calls.push_back(Text("copy", std::int64_t(dwData)) + " " + std::string(data));
            // The copy is recorded even when ignored; only an added file with a non-negative
            // wParam reaches an answering player's playlist.
            if (player.answers && dwData == pm::kAddFile && wParam >= 0)
                player.playlist.emplace_back(data);
        },
        [this](std::int64_t id) {
            calls.push_back(Text("command", id));
            Command(id);
        },
    };
}

std::optional<std::int64_t> RecordingPlayerLink::Ask(std::int64_t wParam, std::int64_t command) {
    // The ask is recorded even when the player is silent; no value tells silence apart from an
    // answer of 0.
    calls.push_back(Text("ask", wParam, command));
    if (!player.answers)
        return std::nullopt;
    return User(wParam, command);
}

std::string RecordingPlayerLink::Title() {
    calls.emplace_back("title");
    return TitleNow();
}

void RecordingPlayerLink::Connect(const std::string& program) {
    calls.push_back("connect " + program);
}

void RecordingPlayerLink::Attach(std::int32_t window) {
    calls.push_back(Text("attach", window));
    // Window() returns this from now on; before any Attach it is 1.
    window_ = window;
}

void RecordingPlayerLink::PostWritePlaylist() {
    calls.emplace_back("post write");
}

void RecordingPlayerLink::PostClose() {
    calls.emplace_back("post close");
}

void RecordingPlayerLink::LimitWaits(std::optional<int> ms) {
    calls.push_back(ms ? Text("limit", *ms) : std::string("limit none"));
}

void RecordingPlayerLink::Reap() {
    calls.emplace_back("reap");
}

void RecordingPlayerLink::Poll(winamp::PollQuery query) {
    // A dropped round is recorded neither in calls nor in polls.
    if (waiting_)
        return; // as the real poll: a round asked while one is under way is dropped
    calls.emplace_back("poll");
    polls.push_back(query);
    waiting_ = std::move(query);
}

bool RecordingPlayerLink::AnswerPoll() {
    if (!waiting_)
        return false;
    const winamp::PollQuery query = std::move(*waiting_);
    // The round is cleared before the reply is handed on, so the callback may call Poll and start
    // the next round.
    waiting_.reset();
    const winamp::PollReply reply = winamp::PollRound(
        query,
        [this](std::span<const win::Message> messages) -> std::optional<std::vector<win::Reply>> {
            // No replies makes PollRound treat the round as unanswered; the last function tells it
            // whether the player still exists.
            if (!player.answers)
                return std::nullopt;
            std::vector<win::Reply> replies;
            for (const win::Message& m : messages)
                replies.push_back(Answer(m));
            return replies;
        },
        [this] { return !player.gone; });
    // As the real poll, a round with nothing new is not handed on.
    const bool news = !reply.answered || reply.format || reply.lengthSeconds || reply.soundOutput;
    // With no callback set the round is still consumed and true returned.
    if (done_ && news)
        done_(query, reply);
    return true;
}

} // namespace kj::test
