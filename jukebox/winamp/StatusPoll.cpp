#include "jukebox/winamp/StatusPoll.h"

#include "jukebox/winamp/status/StatusText.h"
#include "platform/messages/PlayerMessages.h"
#include "platform/messages/WireFormat.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kj::winamp {
namespace {

// The player's window title, read in one exchange: the round has just seen the window answer,
// and no title is longer than one message can carry. Empty when the window is gone.
std::string PollTitle(win::HWND hwnd) {
    thread_local std::string buffer(wire::kMaxPayload + 1, '\0'); // made once, not per round
    const int length = win::GetWindowTextA(hwnd, buffer.data(), int(buffer.size()));
    return buffer.substr(0, std::size_t(std::max(length, 0)));
}

} // namespace

PollReply PollRound(const PollQuery& query) {
    PollReply reply;
    const win::HWND hwnd = query.hwnd;
    if (!win::IsWindow(hwnd))
        return reply;
    reply.answered = true;
    const auto user = [hwnd](win::WPARAM w, std::int64_t command) {
        return std::int64_t(win::SendMessageA(hwnd, win::WM_USER, w, command));
    };
    reply.state = user(0, win::player::kPlaying);
    reply.title = PollTitle(hwnd);
    if (reply.title != query.title)
        reply.current = user(0, win::player::kCurrent);
    reply.positionMs = user(0, win::player::kPosition);
    const double t = double(reply.positionMs) / 1000;
    if (reply.title != query.title || reply.state != query.state ||
        status::ElapsedText(t) != query.elapsed)
        reply.format = {user(0, win::player::kStreamInfo), user(1, win::player::kStreamInfo),
                        user(2, win::player::kStreamInfo)};
    if (query.songEnd && t > 0)
        reply.lengthSeconds = user(1, win::player::kPosition);
    if (query.askSound)
        reply.soundOutput = user(0, win::player::kSoundOutput);
    return reply;
}

struct StatusPoll::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<PollQuery> asked;
    bool busy = false;
    bool quit = false;
    Done done;
};

StatusPoll::StatusPoll(Done done) : shared_(std::make_shared<Shared>()) {
    shared_->done = std::move(done);
    // Detached: a round waiting for a player that does not answer must not hold up the window's
    // end. The thread holds the shared state, not this object.
    std::thread([shared = shared_] {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            shared->wake.wait(lock, [&] { return shared->quit || shared->asked; });
            if (shared->quit)
                return;
            const PollQuery query = std::move(*shared->asked);
            shared->asked.reset();
            lock.unlock();
            const PollReply reply = PollRound(query);
            lock.lock();
            shared->busy = false;
            // Most rounds bring nothing new; only the others wake the window.
            const bool news =
                !reply.answered || reply.format || reply.lengthSeconds || reply.soundOutput;
            if (shared->done && news)
                shared->done(query, reply);
        }
    }).detach();
}

StatusPoll::~StatusPoll() {
    std::lock_guard lock(shared_->mutex);
    shared_->quit = true;
    shared_->done = nullptr;
    shared_->wake.notify_one();
}

bool StatusPoll::busy() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->busy;
}

void StatusPoll::ask(PollQuery query) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->busy)
        return;
    shared_->busy = true;
    shared_->asked = std::move(query);
    shared_->wake.notify_one();
}

} // namespace kj::winamp
