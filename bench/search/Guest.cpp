// The scripted guest's two halves (guest.sh drives the real jukebox between them):
//   kj_guest make ROOT SONGS
//       SONGS files under ROOT/music, each a hard link of ROOT/seed.mp3, at the paths of the
//       benchmark's library, and ROOT/library.db holding their rows as a sync leaves them.
//   kj_guest plan ROOT SONGS ENTRY artist|title keyboard|grid
//       The keys a guest presses to play song ENTRY, found by its artist (the artist's first word,
//       then the title's words) or by its title (then the artist's): the search key, three
//       letters of each word at most, typed on the keyboard or chosen on the letter grid, until
//       the song shows on the first page of results; then the arrows to its card and enter.
//       Prints the keys as xdotool names on one line; the count and the song on the error stream.
#include "bench/search/LibraryRows.h"
#include "jukebox/index/LibraryCatalog.h"
#include "jukebox/search/LetterGrid.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using kj::search::LetterGrid;

namespace {

constexpr std::size_t kPage = 10, kLettersOfAWord = 3;

int Make(const fs::path& root, long count) {
    const fs::path seed = root / "seed.mp3";
    struct stat st {};
    if (::stat(seed.c_str(), &st) != 0) {
        std::fprintf(stderr, "no %s\n", seed.c_str());
        return 1;
    }
    const auto rows = kj::bench::MakeRows(count, (root / "music").string());
    for (const auto& r : rows) {
        fs::create_directories(fs::path(r.path).parent_path());
        fs::create_hard_link(seed, r.path);
    }
    const std::int64_t mtime = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    kj::bench::WriteRows(root / "library.db", rows, st.st_size, mtime);
    return 0;
}

std::vector<std::string> WordsOf(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

int PlaceOf(char c) {
    for (int p = 0; p < LetterGrid::kKeys; ++p)
        if (std::tolower(static_cast<unsigned char>(LetterGrid::KeyAt(p))) == c)
            return p;
    return -1;
}

// The arrows from one place of the grid to another, the shorter way round each axis.
std::vector<std::string> GridMoves(int from, int to) {
    std::vector<std::string> keys;
    const int cols = LetterGrid::kColumns, rows = LetterGrid::kRows;
    int dc = (to % cols - from % cols + cols) % cols, dr = (to / cols - from / cols + rows) % rows;
    if (dc <= cols / 2)
        keys.insert(keys.end(), std::size_t(dc), "Right");
    else
        keys.insert(keys.end(), std::size_t(cols - dc), "Left");
    if (dr <= rows / 2)
        keys.insert(keys.end(), std::size_t(dr), "Down");
    else
        keys.insert(keys.end(), std::size_t(rows - dr), "Up");
    return keys;
}

int Plan(const fs::path& root, long count, long entry, bool byArtist, bool grid) {
    const auto rows = kj::bench::MakeRows(count, (root / "music").string());
    const kj::bench::Row& target = rows.at(std::size_t(entry));
    const kj::index::LibraryCatalog catalog(root / "library.db");
    std::string artist =
        target.artist.starts_with("The ") ? target.artist.substr(4) : target.artist;
    std::vector<std::string> words;
    if (byArtist) {
        words = WordsOf(artist.substr(0, artist.find(' ')));
        for (auto& w : WordsOf(target.title))
            words.push_back(w);
    } else {
        words = WordsOf(target.title);
        for (auto& w : WordsOf(artist))
            words.push_back(w);
    }

    std::vector<std::string> keys{"F2"};
    std::string typed;
    int cursor = 0; // the grid's cursor, on "A" when it opens
    const auto type = [&](char c) {
        typed += c;
        if (!grid) {
            keys.push_back(c == ' ' ? "space" : std::string(1, c));
            return;
        }
        const int place = c == ' ' ? PlaceOf(' ') : PlaceOf(c);
        for (auto& k : GridMoves(cursor, place))
            keys.push_back(k);
        keys.push_back("Return");
        cursor = place;
    };
    std::optional<std::size_t> card;
    for (std::size_t w = 0; w < words.size() && !card; ++w) {
        if (w > 0)
            type(' ');
        for (std::size_t l = 0; l < std::min(words[w].size(), kLettersOfAWord) && !card; ++l) {
            type(words[w][l]);
            const auto found = catalog.Search(typed, kPage);
            for (std::size_t i = 0; i < found.size(); ++i)
                if (found[i].path == target.path)
                    card = i;
        }
    }
    if (!card) {
        std::fprintf(stderr, "the song never showed on the first page\n");
        return 1;
    }
    if (grid) { // done: the arrows go back to the cards
        for (auto& k : GridMoves(cursor, LetterGrid::kKeys - 1))
            keys.push_back(k);
        keys.push_back("Return");
    }
    if (*card >= 5)
        keys.push_back("Right");
    for (std::size_t i = 0; i < *card % 5; ++i)
        keys.push_back("Down");
    keys.push_back("Return");

    for (std::size_t i = 0; i < keys.size(); ++i)
        std::printf("%s%s", i ? " " : "", keys[i].c_str());
    std::printf("\n");
    std::fprintf(stderr,
                 "\"%s\" by %s (%s), by its %s with the %s: typed \"%s\", card %zu, %zu keys\n",
                 target.title.c_str(), target.artist.c_str(), target.path.c_str(),
                 byArtist ? "artist" : "title", grid ? "letter grid" : "keyboard", typed.c_str(),
                 *card, keys.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc == 4 && mode == "make")
        return Make(argv[2], std::atol(argv[3]));
    if (argc == 7 && mode == "plan")
        return Plan(argv[2], std::atol(argv[3]), std::atol(argv[4]),
                    std::string(argv[5]) == "artist", std::string(argv[6]) == "grid");
    std::fprintf(stderr, "usage: kj_guest make ROOT SONGS | plan ROOT SONGS ENTRY "
                         "artist|title keyboard|grid\n");
    return 2;
}
