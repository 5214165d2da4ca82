#include "jukebox/winamp/StatusPoll.h"

#include "jukebox/winamp/status/StatusText.h"
#include "platform/messages/PlayerMessageTable.h"
#include "platform/messages/WireFormat.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kj::winamp {
namespace {

using win::Message;
using win::WM_USER;

Message User(win::WPARAM w, std::int64_t command) {
    return {WM_USER, w, win::LPARAM(command)};
}

} // namespace

// The round's messages go out together and the player answers them in one go: one wake-up of
// each side per round, where a message at a time woke both for every reply. Those that depend on
// the first answers follow in a second exchange, which few rounds need.
PollReply PollRound(const PollQuery& query) {
    return PollRound(
        query, [&](std::span<const Message> m) { return win::SendMessages(query.hwnd, m); },
        [&] { return win::WindowExists(query.hwnd) != 0; });
}

PollReply PollRound(const PollQuery& query, const Exchange& exchange,
                    const std::function<bool()>& windowExists) {
    PollReply reply;
    // A window that answers these is still there: no message of its own asks that. The song
    // handed over is asked before the title: one that has begun in between shows as the new
    // title, never as a hand-over given up.
    std::vector<Message> first;
    if (query.askHandedOver)
        first.push_back(User(0, win::player::kHandedOver));
    const std::size_t base = first.size();
    first.push_back(User(0, win::player::kPlaying));
    first.push_back({win::WM_GETTEXT, wire::kMaxPayload + 1, 0}); // a title fits one message
    first.push_back(User(0, win::player::kPosition));
    if (query.songEnd)
        first.push_back(User(1, win::player::kPosition));
    if (query.askSound)
        first.push_back(User(0, win::player::kSoundOutput));
    const auto answers = exchange(first);
    if (!answers) {
        // A player busy for longer than a round (a flood of remote commands) is still there.
        reply.gone = !windowExists();
        return reply;
    }
    reply.answered = true;
    if (query.askHandedOver)
        reply.handedOver = (*answers)[0].result;
    reply.state = (*answers)[base].result;
    reply.title = (*answers)[base + 1].bytes.substr(0, wire::kMaxPayload);
    reply.positionMs = (*answers)[base + 2].result;
    std::size_t next = base + 3;
    const double t = double(reply.positionMs) / 1000;
    if (query.songEnd) {
        const std::int64_t length = (*answers)[next++].result;
        if (t > 0)
            reply.lengthSeconds = length;
    }
    if (query.askSound)
        reply.soundOutput = (*answers)[next++].result;

    const bool newTitle = reply.title != query.title;
    std::vector<Message> then;
    if (newTitle)
        then.push_back(User(0, win::player::kCurrent));
    // A variable bit rate moves with the music: the format is asked when the song, the state or
    // the shown second changes.
    const bool askFormat =
        newTitle || reply.state != query.state || status::ElapsedText(t) != query.elapsed;
    if (askFormat)
        for (win::WPARAM w : {0, 1, 2})
            then.push_back(User(w, win::player::kStreamInfo));
    if (then.empty())
        return reply;
    // A window gone in between leaves these zero, as a message each would.
    const auto more = exchange(then);
    const auto result = [&](std::size_t i) { return more ? (*more)[i].result : 0; };
    std::size_t i = 0;
    if (newTitle)
        reply.current = result(i++);
    if (askFormat)
        reply.format = {result(i), result(i + 1), result(i + 2)};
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
            const bool news = !reply.answered || reply.format || reply.lengthSeconds ||
                              reply.soundOutput || reply.handedOver;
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
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->busy)
            return;
        shared_->busy = true;
        shared_->asked = std::move(query);
    }
    // Woken outside the lock, the poll's thread does not wake only to wait for it.
    shared_->wake.notify_one();
}

} // namespace kj::winamp
