// Library and playlists: the player's playlist rebuilt from the music folders, read back into
// PlayList1, and the jukebox's own random play.
#include "jukebox/Form1.h"
#include "jukebox/core/Report.h"
#include "jukebox/library/EmptyLibrary.h"
#include "jukebox/library/HandOver.h"
#include "jukebox/library/PlaylistFile.h"
#include "jukebox/library/Scan.h"

namespace kj {

bool Form1::BuildLibrary() {
    // The player's own list of extensions, read from its settings file like ours. It is read
    // here, at the boot, not with ours at the start: a player the start-up has just started
    // may make its settings file meanwhile.
    const std::filesystem::path playerIni = settings_.winampPath + settings::kPlayerSettingsFile;
    ExtPatterns = library::ExtPatterns(
        kj::ReadSetting(playerIni, settings::kPlayerSection, settings::kExtList, kDirsCapacity));

    const std::string& dirs = settings_.dirs;
    if (dirs.empty()) {
        MsgBox("Please setup the jukebox.ini first!", MessageIcon::None);
        close(); // the shutdown runs and the program ends
        return false;
    }
    MusicDirs = library::MusicDirs(dirs);

    if (settings_.bootProgress)
        // Each line is drawn at once with a repaint of its label alone: the boot holds the
        // event loop until it ends, and pumping events in the middle of it would run other
        // handlers inside the boot.
        bootProgress_.emplace([this](const std::string& line) {
            screen_.lblBootProgress.setCaption(QString::fromStdString(line));
            screen_.lblBootProgress.refresh();
        });
    batchHandOver_ = settings_.batchHandOver;

    List1.clear();
    std::function<void(std::size_t)> found;
    if (bootProgress_)
        found = [this](std::size_t songs) { bootProgress_->found(songs); };
    List2.setItems(library::ScanLibrary(ExtPatterns, MusicDirs, found));
    AddSongsToWinamp();
    // Handed over: the player's playlist file is the library from here on, and a second copy of
    // a million paths would only cost memory.
    List2.clear();
    return true;
}

void Form1::ShowEmptyLibrary() {
    on_PlayList1_currentChanged(0); // every card is past the end: all blank
    const auto note = library::NoteOnEmptyLibrary(settings_.dirs, MusicDirs, SettingsPath());
    screen_.SongNP.setCaption(QString::fromStdString(note.headline));
    screen_.ArtistNP.setCaption(QString::fromStdString(note.folders));
    screen_.lblBootProgress.setCaption(QString::fromStdString(note.remedy));
    screen_.lblBootProgress.show();
    Report(note.line());
}

void Form1::AddSongsToWinamp() {
    std::function<void(std::size_t)> handedOver;
    if (bootProgress_)
        handedOver = [this, songs = List2.items().size()](std::size_t n) {
            bootProgress_->handedOver(n, songs);
        };
    library::AddSongsToWinamp(List2.items(), Winamp(), batchHandOver_, handedOver);
}

void Form1::GetM3UFile() {
    std::vector<std::string> entries = model_.PlayList1.takeItems();
    library::GetM3UFile(settings_.winampPath + "winamp.m3u", entries);
    model_.PlayList1.setItems(std::move(entries));
}

void Form1::GetRandomSong() {
    if (!uniform_)
        uniform_ = library::MakeUniformSource();
    library::RandomSongHooks hooks{
        Winamp(),
        [this](library::Position entry) {
            playerCurrent_ = entry; // the song it plays
            model_.PlayList1.setCurrentIndex(static_cast<int>(entry));
        },
        [this] { ShowPageStartAsPlaying(); },
    };
    library::RandomPool pool = model_.RandomList.takeItems();
    library::GetRandomSong(pool, model_.PlayList1.count(), uniform_, hooks);
    model_.RandomList.setItems(std::move(pool));
}

} // namespace kj
