#include "jukebox/winamp/WindowPlayerLink.h"

#include "jukebox/winamp/WinAMPFE.h"
#include "jukebox/winamp/WinampLink.h"
#include "platform/messages/PlayerMessageTable.h"

#include <QMetaObject>
#include <chrono>

namespace kj::winamp {
namespace {

// How long a player started by the jukebox has to make its window.
constexpr std::chrono::seconds kPlayerStartTimeout{10};

win::HWND Hwnd(std::int32_t window) {
    return static_cast<win::HWND>(window);
}

} // namespace

WindowPlayerLink::WindowPlayerLink() = default;

WindowPlayerLink::~WindowPlayerLink() = default;

void WindowPlayerLink::Connect(const std::string& program) {
    hwnd_ = static_cast<std::int32_t>(win::FindWindowA(win::player::kWindowClass, nullptr));
    if (hwnd_ != 0)
        return;
    // A player just started needs a moment to make its window; looking only once, at once, would
    // find nothing and end the jukebox at its first poll.
    pid_ = StartHidden(program);
    hwnd_ = static_cast<std::int32_t>(WaitForWindow(pid_, kPlayerStartTimeout));
}

library::PlayerSenders WindowPlayerLink::Messages() {
    return MessagesTo(Hwnd(hwnd_));
}

std::optional<std::int64_t> WindowPlayerLink::Ask(std::int64_t wParam, std::int64_t command) {
    return AskUser(Hwnd(hwnd_), wParam, command);
}

std::string WindowPlayerLink::Title() {
    return GetWinampTitle(Hwnd(hwnd_));
}

void WindowPlayerLink::PostWritePlaylist() {
    winamp::PostWritePlaylist(Hwnd(hwnd_));
}

void WindowPlayerLink::PostClose() {
    winamp::PostClose(Hwnd(hwnd_));
}

void WindowPlayerLink::LimitWaits(std::optional<int> ms) {
    limit_.reset();
    if (ms)
        limit_.emplace(*ms);
}

void WindowPlayerLink::Reap() {
    ReapIfEnded(pid_);
}

void WindowPlayerLink::Poll(PollQuery query) {
    if (!poll_)
        poll_ = std::make_unique<StatusPoll>([this](const PollQuery& q, const PollReply& r) {
            QMetaObject::invokeMethod(
                &receiver_,
                [this, q, r] {
                    if (done_)
                        done_(q, r);
                },
                Qt::QueuedConnection);
        });
    query.hwnd = Hwnd(hwnd_);
    poll_->ask(std::move(query));
}

bool WindowPlayerLink::Polling() const {
    return poll_ && poll_->busy();
}

} // namespace kj::winamp
