// winamp.exe: the stand-in player. It owns the window of class "Winamp v1.x" and plays what its
// messages ask for until WM_CLOSE or SIGTERM, then writes its playlist and ends. With a session
// bus it also answers the desktop's remote control.
#include "platform/messages/MessageWindow.h"
#include "platform/messages/PlayerMessageTable.h"
#include "player/Decoder.h"
#include "player/Extlist.h"
#include "player/LoudnessScanner.h"
#include "player/MonitorFeed.h"
#include "player/Playback.h"
#include "player/Player.h"
#include "player/PlayerFolder.h"
#include "player/SoundSettings.h"
#include "player/mpris/Mpris.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

using namespace kj;

int main(int argc, char** argv) {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    // Blocked before any thread starts, so every thread leaves them to the signalfd.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    net::UniqueFd stopFd(::signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK));
    net::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!stopFd || !wake) {
        std::perror("winamp.exe");
        return 1;
    }

    // Read before the sound starts: SDL is kept off the session bus (AudioOutput).
    const QString busAddress = player::mpris::SessionBusAddress(
        std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"));

    // The event loop of the remote control; the window and the signals join it below.
    QCoreApplication app(argc, argv);
    std::string folderError;
    const auto folder = player::PlayerFolder(&folderError);
    if (folder.empty()) {
        std::fprintf(stderr, "winamp.exe: %s\n", folderError.c_str());
        return 1;
    }
    const auto sound = player::ReadSoundSettings(folder / "winamp.ini");
    std::unique_ptr<player::LoudnessScanner> scanner;
    player::Playback::GainFor gainFor;
    if (sound.loudness != player::LoudnessMode::Off) {
        scanner = std::make_unique<player::LoudnessScanner>(folder / "winamp.loudness");
        gainFor = [&sound, &scanner](const std::string& path, const player::StreamInfo& info) {
            auto measured = scanner->find(path);
            if (!measured && !player::TagsGiveGain(sound.loudness, info))
                scanner->request(path, true); // for its next time
            return player::LoudnessGain(sound, info, measured);
        };
    }
    player::Playback playback(
        [fd = wake.get()] {
            const std::uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
        },
        sound.crossfadeSeconds, gainFor);
    player::Player player(playback, folder);
    if (scanner)
        player.onNewEntry([&scanner](const std::string& path) { scanner->request(path); });

    std::unique_ptr<player::mpris::Mpris> remote;
    const auto remoteChanged = [&] {
        if (remote)
            remote->changed();
    };

    std::string error;
    auto window = win::MessageWindow::Create(
        win::player::kWindowClass,
        [&](const win::WindowMessage& m) {
            const auto result = player.handle(m);
            // The jukebox asks some 40 questions a second; only what may change is looked at.
            if (!player::Player::OnlyAsks(m))
                remoteChanged();
            return result;
        },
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
        player.songEnded();
        remoteChanged();
    });
    window->watch(stopFd.get(), [&] { stop = true; });

    player::mpris::BusConnector bus(busAddress, &app, [&](QDBusConnection connection) {
        remote = player::mpris::Mpris::Start(
            std::move(connection), player, playback,
            [&](const win::WindowMessage& m) { return player.handle(m); });
    });

    // A round of requests comes as several packets: woken at the first, this thread would take
    // the sender's core before the rest is sent, and wake once more for them. As a batch thread
    // it leaves the sender be, and runs as soon as the sender waits for the answers.
    const sched_param batch{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
    if (busAddress.isEmpty()) {
        // Without a bus Qt's event loop would only pass the window's events on: the window's
        // own wait serves them, each wake-up (some 40 a second while the jukebox shows what
        // plays) the cheaper for it.
        while (!stop && !player.closeRequested())
            window->dispatch(-1);
    } else {
        QSocketNotifier events(window->pollFd(), QSocketNotifier::Read);
        QObject::connect(&events, &QSocketNotifier::activated, [&] {
            window->dispatch(0);
            if (stop || player.closeRequested())
                app.quit();
        });
        app.exec();
    }
    remote.reset();
    if (!player.savePlaylist(&error))
        std::fprintf(stderr, "winamp.exe: %s\n", error.c_str());
    if (bus.waiting()) {
        // A bus that has not answered since the start would hold up the end: Qt's clean-up waits
        // for it. Everything is saved; the process ends here.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}
