/*
 * Builds the search and browse library on disk: each listed song becomes a real tagged audio file
 * in a temporary tree, then the files are indexed and opened as a catalog. Fillers are byte copies
 * of one encoded seed song, and one generated Python script writes all their tags; the other songs
 * are encoded one by one with their tags. Any missing tool or failed step makes Make return null
 * instead of a half-built library.
 */
#include "tests/jukebox/controller/FinderLibrary.h"

#include "jukebox/index/Schema.h"
#include "jukebox/index/Sync.h"
#include "tests/support/ModernSongs.h"
#include "tests/support/TagFiles.h"

#include <filesystem>

namespace kj::test {
namespace {

// One song to create: its file name under songs/ and the tags to give it; track and year default
// to 0.
struct Tagged {
    std::string file, title, artist, album;
    int track = 0, year = 0;
};

// The 25 fillers by Ann, numbered 1 to 25, come first, then six songs by three artists, 31 in all;
// Make keeps this order in the playlist.
std::vector<Tagged> Library() {
    std::vector<Tagged> songs;
    for (int i = 1; i <= 25; ++i)
        songs.push_back({"fill" + std::to_string(i) + ".mp3", "Filler " + std::to_string(i), "Ann",
                         "Fills", i, 2001});
    songs.push_back({"something.ogg", "Something", "The Beatles", "Abbey Road", 2, 1969});
    songs.push_back({"together.mp3", "Come Together", "The Beatles", "Abbey Road", 1, 1969});
    songs.push_back({"revolution.flac", "Revolution", "The Beatles", "Past Masters", 4, 1988});
    songs.push_back({"human.mp3", "Human Behaviour", "Björk", "Debut", 1, 1993});
    songs.push_back({"venus.m4a", "Venus as a Boy", "Björk", "Debut", 2, 1993});
    songs.push_back({"queen.mp3", "Dancing Queen", "ABBA", "Arrival", 2, 1976});
    return songs;
}

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

} // namespace

std::unique_ptr<FinderLibrary> FinderLibrary::Make() {
    if (!haveEncoders())
        return nullptr;
    auto library = std::make_unique<FinderLibrary>();
    TempTree& t = library->folder;
    t.folder("songs");
    // The fillers are copies of one encoded song, tagged by mutagen in one run.
    const std::string seed = t.path("seed.mp3");
    if (makeSong(seed, "").empty())
        return nullptr;
    std::string fillers = "from mutagen.id3 import ID3, TALB, TDRC, TIT2, TPE1, TRCK\n";
    for (const Tagged& song : Library()) {
        const std::string path = t.path("songs/" + song.file);
        library->playlist.push_back(path);
        // Fillers are told apart by artist alone, so no other entry may use that name.
        if (song.artist == "Ann") {
            std::filesystem::copy_file(seed, path);
            // Each filler adds an ID3v2.4 tag, with no ID3v1 tag, to the script; the copied file
            // must exist before the script runs.
            fillers += "t = ID3()\nt.add(TIT2(encoding=3, text=['" + song.title +
                       "']))\nt.add(TPE1(encoding=3, text=['Ann']))\n"
                       "t.add(TALB(encoding=3, text=['Fills']))\nt.add(TRCK(encoding=3, text=['" +
                       std::to_string(song.track) +
                       "']))\nt.add(TDRC(encoding=3, text=['2001']))\nt.save('" + path +
                       "', v1=0, v2_version=4)\n";
            continue;
        }
        const std::string tags = "--title " + Quoted(song.title) + " --artist " +
                                 Quoted(song.artist) + " --album " + Quoted(song.album) +
                                 " --track " + std::to_string(song.track) + " --year " +
                                 std::to_string(song.year);
        if (makeSong(path, "", tags).empty())
            return nullptr;
    }
    writeFile(t.path("tag.py"), fillers);
    if (run("/usr/bin/python3 " + t.path("tag.py")) != 0)
        return nullptr;
    const std::filesystem::path db = t.path(index::kLibraryFile);
    // The catalog is opened only after Sync has indexed every playlist file into the database.
    index::Sync(*index::OpenIndex(db), library->playlist, {});
    library->catalog = std::make_unique<index::LibraryCatalog>(db);
    return library;
}

} // namespace kj::test
