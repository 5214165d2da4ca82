// The link to the real player: its window's messages, its title, starting it hidden, and the poll
// on a thread of its own whose replies come back through the event loop.
#pragma once

#include "jukebox/winamp/PlayerLink.h"
#include "platform/messages/WindowMessages.h"

#include <QObject>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace kj::winamp {

class WindowPlayerLink final : public PlayerLink {
public:
    WindowPlayerLink();
    ~WindowPlayerLink() override;

    void Connect(const std::string& program) override;
    std::int32_t Window() const override { return hwnd_; }
    void Attach(std::int32_t window) override { hwnd_ = window; }
    library::PlayerSenders Messages() override;
    std::optional<std::int64_t> Ask(std::int64_t wParam, std::int64_t command) override;
    std::string Title() override;
    void PostWritePlaylist() override;
    void PostClose() override;
    void LimitWaits(std::optional<int> ms) override;
    void Reap() override;
    void OnPollReply(PollDone done) override { done_ = std::move(done); }
    void Poll(PollQuery query) override;
    bool Polling() const override;

private:
    std::int32_t hwnd_ = 0;
    pid_t pid_ = -1; // the player this link started, until it has been collected
    std::optional<win::ScopedMessageTimeout> limit_;
    PollDone done_;
    QObject receiver_; // the replies are queued to its thread; none arrives after it has gone
    std::unique_ptr<StatusPoll> poll_;
};

} // namespace kj::winamp
