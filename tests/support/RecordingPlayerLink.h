// A scripted player behind the PlayerLink interface: it answers every message from the state a
// test gives it (playlist, current entry, playing state, position, volume, ...), changes that state
// as the real player would for the commands it knows, and records every exchange in order.
#pragma once

#include "jukebox/winamp/PlayerLink.h"
#include "platform/messages/WindowMessages.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kj::test {

struct ScriptedPlayer {
    std::vector<std::string> playlist; // the entries, which are also their titles
    std::int64_t current = 0;
    std::int64_t state = 1; // win::player::state
    std::int64_t positionMs = 0;
    std::int64_t lengthSeconds = 0;
    std::int64_t volume = 255;
    std::int64_t soundOutput = 1;
    std::array<std::int64_t, 3> format{44, 128, 2};
    bool repeat = false;
    // A player that takes a song handed over (WM_USER 910), and the entry it holds (-1: none);
    // a song chosen or a stop lets it go.
    bool takesHandOver = false;
    std::int64_t handed = -1;
    bool answers = true; // false: a player that has stopped answering
    bool gone = false;   // with `answers` false: it has really gone
};

class RecordingPlayerLink final : public winamp::PlayerLink {
public:
    explicit RecordingPlayerLink(ScriptedPlayer scripted = {}) : player(std::move(scripted)) {}

    // The player's state, which the test scripts and the commands change.
    ScriptedPlayer player;
    // Every exchange in order, as text: "user <wParam> <command>", "command <id>",
    // "copy <dwData> <data>", "title", "ask <wParam> <command>", "post write", "post close",
    // "connect <program>", "attach <window>", "limit <ms>" or "limit none", "reap", "poll".
    std::vector<std::string> calls;
    // The exchanges that change the player: the commands, the files handed to it, the posts; no
    // question and no title read.
    std::vector<std::string> Sent() const;
    // The queries of the poll rounds asked, in order.
    std::vector<winamp::PollQuery> polls;
    // The title the player shows for its current entry ("" with an empty playlist or when gone).
    std::string TitleNow() const;

    // Answers the round asked last from the player's state, as the real poll would, and hands
    // its reply on; false when no round was waiting.
    bool AnswerPoll();
    // The round under way stays so (a player slow to answer) until AnswerPoll.
    bool Waiting() const { return waiting_.has_value(); }

    void Connect(const std::string& program) override;
    std::int32_t Window() const override { return window_; }
    void Attach(std::int32_t window) override;
    library::PlayerSenders Messages() override;
    std::optional<std::int64_t> Ask(std::int64_t wParam, std::int64_t command) override;
    std::string Title() override;
    void PostWritePlaylist() override;
    void PostClose() override;
    void LimitWaits(std::optional<int> ms) override;
    void Reap() override;
    void OnPollReply(PollDone done) override { done_ = std::move(done); }
    void Poll(winamp::PollQuery query) override;
    bool Polling() const override { return waiting_.has_value(); }

private:
    // The reply to one message, the state changed as the player changes it.
    win::Reply Answer(const win::Message& m);
    std::int64_t User(std::int64_t wParam, std::int64_t command);
    void Command(std::int64_t id);

    std::int32_t window_ = 1;
    PollDone done_;
    std::optional<winamp::PollQuery> waiting_;
};

} // namespace kj::test
