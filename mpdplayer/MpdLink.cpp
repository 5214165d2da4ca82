/*
 * Keeps two MPD connections and one epoll descriptor that watches the idle connection's socket and
 * a retry timer. connect() opens the command connection, then the idle one, starts idle and stops
 * the timer. drop() takes the idle socket out of epoll, frees both connections and arms the timer.
 * takeEvents() polls without blocking. It turns timer ticks into retry requests while
 * disconnected, and idle replies into change bits, re-entering idle after each reply. check()
 * tells a refused command from a lost connection.
 */
#include "mpdplayer/MpdLink.h"

#include <cstdint>
#include <cstdio>
#include <mpd/client.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace kj::mpd {

namespace {

// What the bridge's answers depend on.
constexpr auto kWatched = static_cast<mpd_idle>(MPD_IDLE_QUEUE | MPD_IDLE_PLAYER | MPD_IDLE_MIXER |
                                                MPD_IDLE_OPTIONS | MPD_IDLE_OUTPUT);

void Add(int epoll, int fd) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev);
}

} // namespace

void MpdLink::Free::operator()(mpd_connection* c) const {
    mpd_connection_free(c);
}

MpdLink::MpdLink(BridgeSettings settings)
    : settings_(std::move(settings)), epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      retry_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {
    Add(epoll_.get(), retry_.get());
}

MpdLink::~MpdLink() = default;

MpdLink::Connection MpdLink::open() const {
    // The settings resolve what the ini leaves empty from MPD_HOST ("password@host") and MPD_PORT.
    std::unique_ptr<mpd_settings, decltype(&mpd_settings_free)> resolved(
        mpd_settings_new(settings_.host.empty() ? nullptr : settings_.host.c_str(), settings_.port,
                         kTimeoutMs, nullptr,
                         settings_.password.empty() ? nullptr : settings_.password.c_str()),
        &mpd_settings_free);
    if (!resolved)
        return nullptr;
    // Host and port come from the resolved settings, so the environment fallbacks apply; the
    // password is sent separately below.
    Connection c(mpd_connection_new(mpd_settings_get_host(resolved.get()),
                                    mpd_settings_get_port(resolved.get()), kTimeoutMs));
    if (!c || mpd_connection_get_error(c.get()) != MPD_ERROR_SUCCESS)
        return nullptr;
    if (const char* password = mpd_settings_get_password(resolved.get());
        password && *password && !mpd_run_password(c.get(), password)) {
        // The password itself is never written anywhere.
        std::fprintf(stderr, "winamp.exe: MPD refused the password\n");
        return nullptr;
    }
    return c;
}

bool MpdLink::connect() {
    // Any earlier pair is dropped first, which arms the retry timer; a failure below returns with
    // that timer still running.
    drop();
    Connection commands = open();
    // The idle connection is tried only when the command one opened; on a failure the unique_ptrs
    // free whatever did open.
    Connection idle = commands ? open() : nullptr;
    if (!idle || !mpd_send_idle_mask(idle.get(), kWatched))
        return false;
    commands_ = std::move(commands);
    idle_ = std::move(idle);
    Add(epoll_.get(), mpd_connection_get_fd(idle_.get()));
    armRetry(false);
    std::fprintf(stderr, "winamp.exe: connected to MPD\n");
    return true;
}

void MpdLink::drop() {
    if (commands_) {
        std::fprintf(stderr, "winamp.exe: lost MPD\n");
        // lost_ runs while the connection still exists, before the resets below.
        if (lost_)
            lost_();
    }
    // The socket leaves epoll before freeing the connection closes it.
    if (idle_)
        ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, mpd_connection_get_fd(idle_.get()), nullptr);
    commands_.reset();
    idle_.reset();
    armRetry(true);
}

void MpdLink::armRetry(bool on) {
    itimerspec timer{};
    if (on) {
        // kRetryMs 1000 gives 1 s and 0 ns; the equal interval makes it repeat, while the all-zero
        // timer of `on == false` disarms it.
        timer.it_value.tv_sec = kRetryMs / 1000;
        timer.it_value.tv_nsec = (kRetryMs % 1000) * 1'000'000L;
        timer.it_interval = timer.it_value;
    }
    ::timerfd_settime(retry_.get(), 0, &timer, nullptr);
}

MpdLink::Events MpdLink::takeEvents() {
    Events events;
    epoll_event ready[2];
    // A zero time-out takes only what is already ready; two slots cover the timer and the idle
    // socket.
    const int n = ::epoll_wait(epoll_.get(), ready, 2, 0);
    for (int i = 0; i < n; ++i) {
        if (ready[i].data.fd == retry_.get()) {
            std::uint64_t ticks = 0;
            // Reading the tick count clears the timer's readability.
            [[maybe_unused]] auto r = ::read(retry_.get(), &ticks, sizeof ticks);
            events.retry = !connected();
            continue;
        }
        if (!idle_)
            continue;
        // A non-blocking receive of the idle reply. 0 means it failed, so the connection is
        // dropped. Idle must be sent again for the next change to be reported.
        const mpd_idle changed = mpd_recv_idle(idle_.get(), false);
        if (changed == 0 || !mpd_send_idle_mask(idle_.get(), kWatched)) {
            drop();
            // A retry tick seen earlier in this pass is cancelled; the timer armed by drop()
            // brings the next try.
            events.retry = false;
            continue;
        }
        events.idle |= changed;
    }
    return events;
}

bool MpdLink::check() {
    if (!commands_)
        return false;
    switch (mpd_connection_get_error(commands_.get())) {
    case MPD_ERROR_SUCCESS:
        return true;
    case MPD_ERROR_SERVER:
        // A cleared ACK keeps the connection usable; when clearing fails, control falls through to
        // drop().
        if (mpd_connection_clear_error(commands_.get()))
            return false;
        break;
    default:
        break;
    }
    drop();
    return false;
}

} // namespace kj::mpd
