// winamp.exe of the MPD bridge: owns the window of class "Winamp v1.x" and answers its messages
// by driving an MPD server, until WM_CLOSE or SIGTERM; then it writes its playlist, stops MPD's
// song and ends. Put in a player folder of its own, it stands where the own player stands.
#include "mpdplayer/Bridge.h"
#include "mpdplayer/BridgeSettings.h"
#include "mpdplayer/FifoFeed.h"
#include "mpdplayer/MpdLink.h"
#include "platform/messages/MessageWindow.h"
#include "platform/messages/PlayerMessageTable.h"
#include "player/Extlist.h"
#include "player/PlayerFolder.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/signalfd.h>

using namespace kj;

namespace {
// The user's folder of a system install that holds this program's files.
constexpr std::string_view kFolderName = "mpd";
// The song files "extlist" may name: those MPD decodes (its list names video files too), all of
// them while MPD cannot say.
const std::vector<std::string> kSongExtensions = {"MP3", "MP2", "OGG", "OGA", "OPUS", "FLAC",
                                                  "WAV", "M4A", "AAC", "WMA", "APE",  "WV"};
} // namespace

int main() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    UniqueFd stopFd(::signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!stopFd) {
        std::perror("winamp.exe");
        return 1;
    }

    std::string error;
    const auto folder = player::PlayerFolder(&error, kFolderName);
    if (folder.empty()) {
        std::fprintf(stderr, "winamp.exe: %s\n", error.c_str());
        return 1;
    }
    const mpd::BridgeSettings settings = mpd::ReadBridgeSettings(folder / mpd::kSettingsFile);
    mpd::MpdLink link(settings);
    mpd::Bridge bridge(link, mpd::PathMap(settings.music), folder);

    // "extlist" is there before the window answers: the jukebox reads it once it has found us.
    if (link.connect())
        bridge.resync();
    else
        std::fprintf(stderr, "winamp.exe: MPD does not answer; trying again every second\n");
    const auto decodable = bridge.decodableExtensions();
    std::vector<std::string> extensions;
    for (const std::string& e : kSongExtensions)
        if (decodable.empty() || std::ranges::find(decodable, e) != decodable.end())
            extensions.push_back(e);
    if (!player::EnsureExtlist(folder / "winamp.ini", player::JoinExtensions(extensions), &error))
        std::fprintf(stderr, "winamp.exe: %s\n", error.c_str());

    auto window = win::MessageWindow::Create(
        win::player::kWindowClass, [&](const win::WindowMessage& m) { return bridge.handle(m); },
        &error);
    if (!window) {
        std::fprintf(stderr, "winamp.exe: %s\n", error.c_str());
        return 1;
    }
    window->setCheck(&mpd::Bridge::WellFormed);
    bridge.onTitle([&](const std::string& t) { window->setTitle(t); });

    mpd::FifoFeed feed(settings.fifo,
                       [&](std::span<const std::uint8_t> b) { window->broadcastAudio(b); });

    bool stop = false;
    window->watch(link.eventFd(), [&] { bridge.onEvents(); });
    window->watch(stopFd.get(), [&] { stop = true; });
    while (!stop && !bridge.closeRequested())
        window->dispatch(-1);

    if (!bridge.savePlaylist(&error))
        std::fprintf(stderr, "winamp.exe: %s\n", error.c_str());
    bridge.stop();
    return 0;
}
