// The scripted guest's two halves (guest.sh drives the real jukebox between them):
//   kj_guest make ROOT SONGS [words|syllables]
//       SONGS files under ROOT/music, each a hard link of ROOT/seed.mp3, at the paths of the
//       benchmark's library (English words, or the speed benchmarks' syllables), and
//       ROOT/library.db holding their rows as a sync leaves them.
//   kj_guest plan ROOT SONGS ENTRY artist|title keyboard|grid [words|syllables]
//       The keys a guest presses to play song ENTRY, found by its artist (the artist's first word,
//       then the title's words) or by its title (then the artist's): the search key, the first
//       letters of each word (one to four, or all: the fewest keys win), typed on the keyboard or
//       chosen on the letter grid, until the song shows on the first page of results (or a
//       letter more puts it on a nearer card); then the arrows to its card and enter. The grid
//       is walked as the sample settings have it (LetterGridHints=1): only the letters that
//       still find a song are lit, the arrows pass over the others, the cursor starts on the
//       likeliest next key, and Page Down goes to the results.
//       Prints the keys as xdotool names on one line and how many of them type, on the next; the
//       count and the song on the error stream.
#include "bench/index/LibraryRows.h"
#include "jukebox/index/LibraryCatalog.h"
#include "jukebox/search/Finder.h"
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

constexpr std::size_t kPage = 10;
const kj::search::PlaylistEntries kNoEntries;

kj::bench::Names NamesFrom(const std::string& text) {
    return text == "syllables" ? kj::bench::Names::Syllables : kj::bench::Names::Words;
}

int Make(const fs::path& root, long count, kj::bench::Names names) {
    const fs::path seed = root / "seed.mp3";
    struct stat st {};
    if (::stat(seed.c_str(), &st) != 0) {
        std::fprintf(stderr, "no %s\n", seed.c_str());
        return 1;
    }
    const auto rows = kj::bench::MakeRows(count, (root / "music").string(), names);
    // A file takes at most 65,000 links: every 50,000 songs link a copy of the seed, with the
    // seed's time, so that every song has the same size and time.
    constexpr std::size_t kLinksAFile = 50000;
    fs::path source = seed;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0 && i % kLinksAFile == 0) {
            source = root / ("seed-" + std::to_string(i / kLinksAFile) + ".mp3");
            fs::copy_file(seed, source);
            fs::last_write_time(source, fs::last_write_time(seed));
        }
        fs::create_directories(fs::path(rows[i].path).parent_path());
        fs::create_hard_link(source, rows[i].path);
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

// The fewest arrows from the grid's cursor to a place, walked by the grid's own moves over its
// lit keys.
std::vector<std::string> GridMoves(const LetterGrid& start, int to) {
    const std::pair<kj::browser::Command, const char*> arrows[] = {
        {kj::browser::Command::Up, "Up"},
        {kj::browser::Command::Down, "Down"},
        {kj::browser::Command::Left, "Left"},
        {kj::browser::Command::Right, "Right"}};
    std::vector<std::vector<std::string>> path(LetterGrid::kKeys);
    std::vector<bool> seen(LetterGrid::kKeys);
    std::vector<int> queue{start.cursor()};
    seen[std::size_t(start.cursor())] = true;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const int at = queue[i];
        for (const auto& [command, name] : arrows) {
            LetterGrid grid = start;
            grid.Touch(at);
            grid.Move(command);
            const auto next = std::size_t(grid.cursor());
            if (seen[next])
                continue;
            seen[next] = true;
            path[next] = path[std::size_t(at)];
            path[next].push_back(name);
            queue.push_back(grid.cursor());
        }
    }
    return path[std::size_t(to)];
}

int Plan(const fs::path& root, long count, long entry, bool byArtist, bool grid,
         kj::bench::Names names) {
    const auto rows = kj::bench::MakeRows(count, (root / "music").string(), names);
    const kj::bench::Row& target = rows.at(std::size_t(entry));
    kj::index::LibraryCatalog catalog(root / "library.db");
    catalog.SetClosestFirst(true); // as the sample settings have it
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

    // One way of typing: at most `letters` letters of each word, until the song shows on the
    // first page. Empty when it never does.
    struct Way {
        std::vector<std::string> keys;
        std::string typed;
        std::size_t card = 0;
        std::size_t typing = 0; // the keys up to the last letter
    };
    const auto tryWay = [&](std::size_t letters) -> std::optional<Way> {
        Way way;
        way.keys = {"F2"};
        LetterGrid board; // its cursor on "A" when it opens, the letters that find a song lit
        board.Light(catalog.NextLetters(""));
        bool stuck = false; // a letter the grid does not offer: this way ends
        const auto type = [&](char c) {
            if (!grid) {
                way.typed += c;
                way.keys.push_back(c == ' ' ? "space" : std::string(1, c));
                return;
            }
            const int place = LetterGrid::PlaceOf(c);
            if (!board.Lit(place)) {
                stuck = true;
                return;
            }
            way.typed += c;
            for (auto& k : GridMoves(board, place))
                way.keys.push_back(k);
            way.keys.push_back("Return");
            board.Touch(place);
            board.Light(catalog.NextLetters(way.typed));
            std::vector<kj::search::Item> listed;
            for (const auto& song : catalog.Search(way.typed, kj::search::kFirstResults))
                listed.push_back(kj::search::SongItem(song, kNoEntries));
            board.Point(kj::search::LikeliestNext(listed, way.typed));
        };
        // After each letter the guest may stop: the song on the first page, the keys that
        // choose it counted; the fewest win.
        std::optional<Way> best;
        const auto choose = [&](std::size_t card) {
            Way done = way;
            done.typing = done.keys.size();
            done.card = card;
            if (grid) // Page Down: the arrows go to the cards
                done.keys.push_back("Next");
            if (card >= 5)
                done.keys.push_back("Right");
            for (std::size_t i = 0; i < card % 5; ++i)
                done.keys.push_back("Down");
            done.keys.push_back("Return");
            if (!best || done.keys.size() < best->keys.size())
                best = std::move(done);
        };
        for (std::size_t w = 0; w < words.size(); ++w) {
            if (w > 0)
                type(' ');
            for (std::size_t l = 0; l < std::min(words[w].size(), letters) && !stuck; ++l) {
                type(words[w][l]);
                if (stuck)
                    break;
                const auto found = catalog.Search(way.typed, kPage);
                for (std::size_t i = 0; i < found.size(); ++i)
                    if (found[i].path == target.path)
                        choose(i);
            }
        }
        return best;
    };
    // The guest types a letter or a few of each word, as suits the names; the fewest keys win.
    std::optional<Way> best;
    for (const std::size_t letters :
         {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(4), std::size_t(99)})
        if (auto way = tryWay(letters); way && (!best || way->keys.size() < best->keys.size()))
            best = std::move(way);
    if (!best) {
        std::fprintf(stderr, "the song never showed on the first page\n");
        return 1;
    }
    const std::vector<std::string>& keys = best->keys;
    const std::string& typed = best->typed;
    const std::size_t card = best->card;
    for (std::size_t i = 0; i < keys.size(); ++i)
        std::printf("%s%s", i ? " " : "", keys[i].c_str());
    std::printf("\n%zu\n", best->typing);
    std::fprintf(stderr,
                 "\"%s\" by %s (%s), by its %s with the %s: typed \"%s\", card %zu, %zu keys\n",
                 target.title.c_str(), target.artist.c_str(), target.path.c_str(),
                 byArtist ? "artist" : "title", grid ? "letter grid" : "keyboard", typed.c_str(),
                 card, keys.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::string names = argc > 1 ? argv[argc - 1] : "";
    const bool named = names == "words" || names == "syllables";
    if (argc == 4 + named && mode == "make")
        return Make(argv[2], std::atol(argv[3]), NamesFrom(names));
    if (argc == 7 + named && mode == "plan")
        return Plan(argv[2], std::atol(argv[3]), std::atol(argv[4]),
                    std::string(argv[5]) == "artist", std::string(argv[6]) == "grid",
                    NamesFrom(names));
    std::fprintf(stderr, "usage: kj_guest make ROOT SONGS [words|syllables] | plan ROOT SONGS "
                         "ENTRY artist|title keyboard|grid [words|syllables]\n");
    return 2;
}
