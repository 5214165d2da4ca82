// winamp.exe: the stand-in player. It owns the window of class "Winamp v1.x" and plays what its
// messages ask for until WM_CLOSE or SIGTERM, then writes its playlist and ends.
#include "platform/messages/MessageWindow.h"
#include "platform/messages/PlayerMessages.h"
#include "player/Decoder.h"
#include "player/Extlist.h"
#include "player/MonitorFeed.h"
#include "player/Playback.h"
#include "player/Player.h"
#include "player/PlayerFolder.h"

#include <csignal>
#include <cstdio>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

using namespace kj;

int main() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    // Blocked before any thread starts, so every thread leaves them to the signalfd.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    net::UniqueFd signals(::signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK));
    net::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!signals || !wake) {
        std::perror("winamp.exe");
        return 1;
    }

    const auto folder = player::PlayerFolder();
    player::Playback playback([fd = wake.get()] {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
    });
    player::Player player(playback, folder);

    std::string error;
    auto window = win::MessageWindow::Create(
        win::player::kWindowClass, [&](const win::WindowMessage& m) { return player.handle(m); },
        &error);
    if (!window) {
        std::fprintf(stderr, "winamp.exe: %s\n", error.c_str());
        return 1;
    }
    window->setCheck(&player::Player::WellFormed);
    player.onTitle([&](const std::string& t) { window->setTitle(t); });

    const auto extensions = player::JoinExtensions(player::DecodableExtensions());
    if (!player::EnsureExtlist(folder / "winamp.ini", extensions, &error))
        std::fprintf(stderr, "winamp.exe: %s\n", error.c_str());
    player.loadPlaylist();
    playback.startOutput();

    player::MonitorFeed feed(playback,
                             [&](std::span<const std::uint8_t> b) { window->broadcastAudio(b); });

    bool stop = false;
    window->watch(wake.get(), [&] {
        std::uint64_t n = 0;
        [[maybe_unused]] auto r = ::read(wake.get(), &n, sizeof n);
        if (playback.takeEnded())
            player.songEnded();
    });
    window->watch(signals.get(), [&] { stop = true; });
    while (!stop && !player.closeRequested())
        window->dispatch(-1);
    if (!player.savePlaylist(&error))
        std::fprintf(stderr, "winamp.exe: %s\n", error.c_str());
    return 0;
}
