// Start-up and shutdown: connecting to the player while the window is created, the boot on the
// first tick of timstart, restoring the last run's state, and the shutdown however the window
// closes.
#include "jukebox/Form1.h"
#include "jukebox/core/SettingValues.h"
#include "jukebox/core/StopSignals.h"
#include "jukebox/library/PoolFile.h"
#include "jukebox/library/Resume.h"
#include "jukebox/winamp/WinampLink.h"
#include "platform/messages/PlayerMessageTable.h"
#include "platform/messages/WindowMessages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <chrono>
#include <utility>

namespace kj {
namespace {

constexpr const char* kState = "dont tamper with";
// How long the shutdown waits for each reply of the player: a player that does not answer must
// not keep the jukebox from ending (within 3 s, whatever the player does).
constexpr int kShutdownMessageTimeoutMs = 400;
// How long a player started by the jukebox has to make its window.
constexpr std::chrono::seconds kPlayerStartTimeout{10};

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

library::PlayerSenders Form1::Winamp() const {
    return winamp::MessagesTo(static_cast<win::HWND>(WinAMPhWnd));
}

// Stage 1: the player's folder, the key map, and the player's window, started when none is there.
bool Form1::ConnectToWinamp() {
    WinampPath = ReadSetting("Kestrivane", "WinampPath", kStartupCapacity);
    if (WinampPath.empty() || WinampPath.back() != '/')
        WinampPath += '/';
    // A missing settings file or key reads as the settings file's own path, which fails here too.
    if (!FileExists(WinampPath + "winamp.exe")) {
        MsgBox("Invalid Winamp Folder! Please check settings.", MessageIcon::Error);
        return false;
    }

    const std::pair<const char*, Dynamic*> keys[] = {
        {"uiup", &model_.UiUp},
        {"uidown", &model_.UiDown},
        {"uileft", &model_.UiLeft},
        {"uiright", &model_.UiRight},
        {"uinextpage", &model_.UiNextpage},
        {"uiprevpage", &model_.UiPrevpage},
        {"enter/play", &model_.Jenter},
        {"escape/cancel", &model_.Jescape},
        {"callbutton", &model_.Callbutton},
        {"volup", &model_.Volup},
        {"voldown", &model_.Voldown},
        {"nextsong", &model_.Nextsong},
        {"prevsong", &model_.Prevsong},
        {"vistoggle", &model_.VisToggle},
        {"pause", &model_.JPause},
        {"shuffle", &model_.ShuffleToggle},
        {"repeat", &model_.RepeatToggle},
        {"coin", &model_.JCoin},
    };
    for (const auto& [key, member] : keys)
        *member = ReadSetting("controls", key, kStartupCapacity);
    model_.ReadKeyMap();

    WinAMPhWnd = static_cast<std::int32_t>(win::FindWindowA(win::player::kWindowClass, nullptr));
    if (WinAMPhWnd == 0) {
        // A player just started needs a moment to make its window; looking only once, at once,
        // would find nothing and end the jukebox at its first poll.
        playerPid_ = winamp::StartHidden(WinampPath + "winamp.exe");
        WinAMPhWnd =
            static_cast<std::int32_t>(winamp::WaitForWindow(playerPid_, kPlayerStartTimeout));
    }

    screen_.timKillStatus.setEnabled(true);
    return true;
}

// SIGTERM and SIGINT close the window like the quit key, so the state is saved; so does an end
// of the application that does not close the window first (a session ending).
void Form1::CatchStopSignals() {
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { Shutdown(); });
    stopSignals_ = std::make_unique<StopSignals>();
    if (stopSignals_->fd() < 0)
        return;
    stopNotifier_ = std::make_unique<QSocketNotifier>(stopSignals_->fd(), QSocketNotifier::Read);
    connect(stopNotifier_.get(), &QSocketNotifier::activated, this, [this] {
        stopSignals_->take();
        close();
    });
}

// Stage 3, the boot: runs once, on the first tick.
void Form1::on_timstart_timeout() {
    screen_.timstart.setEnabled(false);
    if (!BuildLibrary())
        return; // no music folders: the window has been closed
    GetM3UFile();
    // A kept pool may name songs of a longer library (a music drive missing at this start):
    // they go in one pass now, not one by one at each random pick.
    library::RandomPool pool = model_.RandomList.takeItems();
    library::DropPastTheEnd(pool, model_.PlayList1.count());
    model_.RandomList.setItems(std::move(pool));
    SetUpVenue(); // before the first page, whose cards show the places in the queue
    bootProgress_.reset();
    screen_.lblBootProgress.hide(); // the now-playing lines take over from here
    if (model_.RandomList.count() == 0)
        GetRandomSong();
    if (model_.PlayList1.count() > 0) {
        model_.PlayList1.setCurrentIndex(0); // the page starts at the first song
        ShowCardAsPlaying(model_.CurrentCard);
    } else {
        ShowEmptyLibrary();
    }
    SearchForFirstSong();

    SetUpColourBand();
    screen_.Update.setEnabled(true); // the poll of the player
    // When a device opens its buffers set the pace from here on; the boot's last step waits
    // until capture stops.
    StartVisualizer();
}

void Form1::SearchForFirstSong() {
    const std::string saved = ReadSetting(kState, "lastsong", kRestoreCapacity);
    const library::PlayerSenders player = Winamp();
    const auto resume = library::ResumeSavedSong(
        model_.PlayList1.items(), saved, player,
        [this](library::Position p) { model_.PlayList1.setCurrentIndex(static_cast<int>(p)); });
    model_.lastSong = resume ? std::to_string(*resume) : std::string();

    model_.Shuffle =
        ShuffleFromText(ReadSetting(kState, "shuffle", kRestoreCapacity)) ? kTrue : kFalse;
    ShowStatus(model_.Shuffle ? "Shuffle On" : "Shuffle OFF");

    // A saved number stays the text it was saved as (127.5 is written back as 127.5); anything
    // else, such as the file's own path for an absent key, is the start-up volume, so that no
    // such text is ever written back as the volume.
    const std::string volume = ReadSetting(kState, "volumestate", kRestoreCapacity);
    model_.Volumelevel = ParseNumber(volume) ? Dynamic(volume) : Dynamic(VolumeFromText(volume));
    player.user(VolumeForPlayer(VolumeFromText(volume)), win::player::kSetVolume);
    PlaceVolumeSlider();

    vis.Visnum = VisnumFromText(ReadSetting(kState, "visnum", kRestoreCapacity));
}

void Form1::closeEvent(QCloseEvent* event) {
    Shutdown();
    event->accept();
}

// Runs once, however the window is closed: the quit key, the poll finding the player gone, the
// library scan without music folders, the window manager, SIGTERM or SIGINT.
void Form1::Shutdown() {
    // A program ending without the shutdown (a failed start-up check, no capture device) saves
    // nothing.
    if (!start_ || shutDown_ || Ending())
        return;
    shutDown_ = true;

    // A save that fails (a full disk, a folder made read-only) leaves the old file whole; it is
    // said on the standard error, so that it does not pass for a saved state.
    const auto poolFile = ProgramFolder() / "rndbuffer.m3u";
    if (!library::SaveRandomPool(poolFile, model_.RandomList.items(), model_.SRandom))
        ReportUnsaved(poolFile);
    const win::ScopedMessageTimeout quick(kShutdownMessageTimeoutMs);
    const library::PlayerSenders player = Winamp();
    // A player that has stopped answering is not waited for: the entry it played at the last
    // song change (the poll's or one the jukebox started) is saved, and the messages it will read
    // once it runs again are posted. Entry 0 is an answer like any other.
    const bool answers = PlayerAnswers();
    const auto reply =
        answers ? winamp::AskUser(static_cast<win::HWND>(WinAMPhWnd), 0, win::player::kCurrent)
                : std::nullopt;
    const std::int64_t current = reply.value_or(playerCurrent_);
    model_.lastSong = library::LastSongToSave(model_.PlayList1.items(), current);
    // The four keys in one write: the next start finds all of them or, killed before, none.
    const std::string visnum = std::to_string(vis.Visnum);
    const bool saved = kj::WriteSettings(SettingsPath(), kState,
                                         {{"VolumeState", model_.Volumelevel.text()},
                                          {"LastSong", model_.lastSong},
                                          {"VisNum", visnum},
                                          {"Shuffle", model_.Shuffle ? "1" : "0"}});
    if (!saved)
        ReportUnsaved(SettingsPath());
    if (answers)
        player.user(0, win::player::kWritePlaylist);
    else
        winamp::PostWritePlaylist(static_cast<win::HWND>(WinAMPhWnd));
    winamp::PostClose(static_cast<win::HWND>(WinAMPhWnd));

    if (hWaveIn)
        StopCapture();
    winamp::ReapIfEnded(playerPid_);
    EndProgram(0);
}

} // namespace kj
