// Start-up and shutdown: finding the player, the boot, restoring the last run's state, and the
// shutdown however the jukebox ends.
#include "jukebox/controller/Controller.h"
#include "jukebox/core/SettingValues.h"
#include "jukebox/library/Resume.h"
#include "platform/messages/PlayerMessageTable.h"

#include <utility>

namespace kj {
namespace {

// How long the shutdown waits for each reply of the player: a player that does not answer must
// not keep the jukebox from ending (within 3 s, whatever the player does).
constexpr int kShutdownMessageTimeoutMs = 400;

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

bool Controller::Connect() {
    const std::string& winampPath = settings_.winampPath;
    // A missing settings file or key reads as the settings file's own path, which fails here too.
    if (!FileExists(winampPath + "winamp.exe")) {
        view_.Message("Invalid Winamp Folder! Please check settings.", MessageIcon::Error);
        return false;
    }

    const JukeboxSettings::Controls& c = settings_.controls;
    const std::pair<const std::string*, Dynamic*> keys[] = {
        {&c.uiUp, &model_.UiUp},
        {&c.uiDown, &model_.UiDown},
        {&c.uiLeft, &model_.UiLeft},
        {&c.uiRight, &model_.UiRight},
        {&c.uiNextpage, &model_.UiNextpage},
        {&c.uiPrevpage, &model_.UiPrevpage},
        {&c.enter, &model_.Jenter},
        {&c.escape, &model_.Jescape},
        {&c.callButton, &model_.Callbutton},
        {&c.volUp, &model_.Volup},
        {&c.volDown, &model_.Voldown},
        {&c.nextSong, &model_.Nextsong},
        {&c.prevSong, &model_.Prevsong},
        {&c.visToggle, &model_.VisToggle},
        {&c.pause, &model_.JPause},
        {&c.shuffle, &model_.ShuffleToggle},
        {&c.repeat, &model_.RepeatToggle},
        {&c.coin, &model_.JCoin},
        {&c.search, &model_.JSearch},
        {&c.browse, &model_.JBrowse},
        {&c.back, &model_.JBack},
    };
    for (const auto& [text, member] : keys)
        *member = *text;
    model_.ReadKeyMap();

    player_->Connect(winampPath + "winamp.exe");
    ShowStatus(status_, StatusFor::Moment);
    return true;
}

void Controller::Prepare() {
    // With "SuperRandom" on, the random play's pool survives a restart in "rndbuffer.m3u".
    model_.SRandom = settings_.superRandom ? kTrue : kFalse;
    model_.RandomList.setItems(session_.LoadPool(settings_.superRandomText));
    // With "PreferFullTags" on, a song's ID3v2, Vorbis, MP4 or APE tags win over its ID3v1 tag.
    cardTags_ = browser::CardTags(settings_.preferFullTags);
    player_->Messages().user(255, win::player::kSetVolume);
}

// Runs once, on the first tick of the start timer.
void Controller::Boot() {
    if (!BuildLibrary())
        return; // no music folders: the view has been closed
    GetM3UFile();
    // A kept pool may name songs of a longer library (a music drive missing at this start): they
    // go in one pass now, not one by one at each random pick.
    library::RandomPool pool = model_.RandomList.takeItems();
    library::DropPastTheEnd(pool, model_.PlayList1.count());
    model_.RandomList.setItems(std::move(pool));
    SetUpVenue(); // before the first page, whose cards show the places in the queue
    bootProgress_.reset();
    view_.HideBootProgress(); // the now-playing lines take over from here
    if (model_.RandomList.count() == 0)
        GetRandomSong();
    if (model_.PlayList1.count() > 0) {
        model_.PlayList1.setCurrentIndex(0); // the page starts at the first song
        ShowCardAsPlaying(model_.CurrentCard);
    } else {
        ShowEmptyLibrary();
    }
    SearchForFirstSong();
    StartIndex(); // the first song has been started: the index never delays it

    polling_ = true;
    view_.StartPolling();
    // When a device opens its buffers set the pace from here on; the boot's last step waits until
    // capture stops.
    view_.RunVisualizer();
}

void Controller::SearchForFirstSong() {
    const SessionState saved = session_.ReadState();
    const library::PlayerSenders player = player_->Messages();
    const auto resume = library::ResumeSavedSong(
        model_.PlayList1.items(), saved.lastSong, player,
        [this](library::Position p) { model_.PlayList1.setCurrentIndex(static_cast<int>(p)); });
    model_.lastSong = resume ? std::to_string(*resume) : std::string();

    model_.Shuffle = ShuffleFromText(saved.shuffle) ? kTrue : kFalse;
    ShowStatus(model_.Shuffle ? "Shuffle On" : "Shuffle OFF");

    // A saved number stays the text it was saved as (127.5 is written back as 127.5); anything
    // else, such as the file's own path for an absent key, is the start-up volume, so that no
    // such text is ever written back as the volume.
    const std::string& volume = saved.volume;
    model_.Volumelevel = ParseNumber(volume) ? Dynamic(volume) : Dynamic(VolumeFromText(volume));
    player.user(VolumeForPlayer(VolumeFromText(volume)), win::player::kSetVolume);
    view_.ShowVolume(model_.Volumelevel);

    view_.SetVisualizerMode(VisnumFromText(saved.visnum));
}

// Runs once, however the jukebox ends: the quit key, the poll finding the player gone, the
// library scan without music folders, the window manager, SIGTERM or SIGINT.
void Controller::Shutdown() {
    // A program ending without the shutdown (a failed start-up check, no capture device) saves
    // nothing.
    if (!start_ || shutDown_ || view_.Ending())
        return;
    shutDown_ = true;

    // A random song handed over has not played: its number is kept with the pool. A save that
    // fails (a full disk, a folder made read-only) leaves the old file whole and is reported;
    // the shutdown goes on.
    WithdrawHandOver(false);
    session_.SavePool(model_.RandomList.items(), model_.SRandom);
    player_->LimitWaits(kShutdownMessageTimeoutMs);
    // A player that has stopped answering is not waited for: the entry it played at the last
    // song change (the poll's or one started here) is saved, and the messages it will read once
    // it runs again are posted. Entry 0 is an answer like any other.
    const bool answers = PlayerAnswers();
    const auto reply = answers ? player_->Ask(0, win::player::kCurrent) : std::nullopt;
    const std::int64_t current = reply.value_or(playerCurrent_);
    model_.lastSong = library::LastSongToSave(model_.PlayList1.items(), current);
    // The four keys in one write: the next start finds all of them or, killed before, none.
    session_.SaveState({model_.lastSong, model_.Volumelevel.text(),
                        std::to_string(view_.VisualizerMode()), model_.Shuffle ? "1" : "0"});
    if (answers)
        player_->Messages().user(0, win::player::kWritePlaylist);
    else
        player_->PostWritePlaylist();
    player_->PostClose();
    player_->LimitWaits(std::nullopt);

    view_.StopVisualizer();
    player_->Reap();
    view_.EndProgram(0);
}

} // namespace kj
