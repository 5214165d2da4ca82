// The library: the player's playlist rebuilt from the music folders, read back into the
// playlist, and the jukebox's own random play.
#include "jukebox/controller/Controller.h"
#include "jukebox/core/Report.h"
#include "jukebox/core/SettingKeys.h"
#include "jukebox/core/Settings.h"
#include "jukebox/library/EmptyLibrary.h"
#include "jukebox/library/HandOver.h"
#include "jukebox/library/PlaylistFile.h"
#include "jukebox/library/Scan.h"

namespace kj {

// An empty "Dirs" shows its message and closes the view; false then.
bool Controller::BuildLibrary() {
    // The player's own list of extensions, read from its settings file like ours. It is read
    // here, at the boot, not with ours at the start: a player the start-up has just started
    // may make its settings file meanwhile.
    const std::filesystem::path playerIni = settings_.winampPath + settings::kPlayerSettingsFile;
    extPatterns_ = library::ExtPatterns(
        kj::ReadSetting(playerIni, settings::kPlayerSection, settings::kExtList, kDirsCapacity));

    const std::string& dirs = settings_.dirs;
    if (dirs.empty()) {
        view_.Message("Please setup the jukebox.ini first!", MessageIcon::None);
        view_.Close(); // the shutdown runs and the program ends
        return false;
    }
    musicDirs_ = library::MusicDirs(dirs);

    if (settings_.bootProgress)
        // The boot holds the event loop until it ends: the view draws each line at once.
        bootProgress_.emplace([this](const std::string& line) { view_.ShowBootProgress(line); });
    batchHandOver_ = settings_.batchHandOver;

    std::function<void(std::size_t)> found;
    if (bootProgress_)
        found = [this](std::size_t songs) { bootProgress_->found(songs); };
    // Handed over, the player's playlist file is the library from here on, and a second copy of
    // a million paths would only cost memory.
    AddSongsToWinamp(library::ScanLibrary(extPatterns_, musicDirs_, found));
    return true;
}

void Controller::ShowEmptyLibrary() {
    RebuildPage(); // every card is past the end: all blank
    const auto note = library::NoteOnEmptyLibrary(settings_.dirs, musicDirs_, SettingsPath());
    view_.ShowEmptyLibrary(note);
    Report(note.line());
}

// The player's playlist emptied, the songs appended, "winamp.m3u" written.
void Controller::AddSongsToWinamp(const std::vector<std::string>& songs) {
    std::function<void(std::size_t)> handedOver;
    if (bootProgress_)
        handedOver = [this, total = songs.size()](std::size_t n) {
            bootProgress_->handedOver(n, total);
        };
    library::AddSongsToWinamp(songs, player_->Messages(), batchHandOver_, handedOver);
}

// The playlist := the entries of the player's "winamp.m3u", added after those it holds.
void Controller::GetM3UFile() {
    std::vector<std::string> entries = model_.PlayList1.takeItems();
    library::GetM3UFile(settings_.winampPath + "winamp.m3u", entries);
    model_.PlayList1.setItems(std::move(entries));
}

std::optional<library::Position> Controller::DrawRandomSong() {
    if (!uniform_)
        uniform_ = library::MakeUniformSource();
    library::RandomPool pool = model_.RandomList.takeItems();
    const auto entry = library::DrawRandomSong(pool, model_.PlayList1.count(), uniform_);
    model_.RandomList.setItems(std::move(pool));
    return entry;
}

void Controller::GetRandomSong() {
    if (!uniform_)
        uniform_ = library::MakeUniformSource();
    library::RandomSongHooks hooks{
        player_->Messages(),
        [this](library::Position entry) {
            playerCurrent_ = entry; // the song it plays
            // An open finder keeps its list and the library's page under it.
            if (!finder_.Open())
                model_.PlayList1.setCurrentIndex(static_cast<int>(entry));
        },
        [this] {
            if (finder_.Open())
                ShowEntryAsPlaying(playerCurrent_);
            else
                ShowPageStartAsPlaying();
        },
    };
    library::RandomPool pool = model_.RandomList.takeItems();
    library::GetRandomSong(pool, model_.PlayList1.count(), uniform_, hooks);
    model_.RandomList.setItems(std::move(pool));
}

} // namespace kj
