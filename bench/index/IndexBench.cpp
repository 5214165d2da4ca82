// The library index's figures, each beside a reference run on the same data:
//   kj_index_bench build FOLDER FILES    FILES modern-tagged songs made in FOLDER, then indexed
//                                        with a warm cache, beside the cards' tag reader alone
//   kj_index_bench recheck FOLDER FILES  an unchanged FILES-song library checked again, beside
//                                        `find` over it
//   kj_index_bench query DB SONGS        Search at SONGS songs (rows written straight into DB),
//                                        and the letter grid's hints (NextLetters) at each key,
//                                        beside a plain scan of the same titles in memory; the
//                                        size of DB and this process's peak memory
#include "bench/index/LibraryRows.h"
#include "bench/library/MusicTree.h"
#include "jukebox/index/LibraryCatalog.h"
#include "jukebox/index/Schema.h"
#include "jukebox/index/Sync.h"
#include "jukebox/index/TextRules.h"
#include "media/tags/SongTags.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace kj;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The processor time (user and system) spent so far by this process or by its ended children:
// on a busy machine it varies less than the time on the clock, which includes the waits for a
// processor.
double CpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long PeakRssKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Every byte of every file read once, so that both runs find them in the page cache.
void WarmCache(const std::vector<std::string>& files) {
    std::vector<char> buffer(1 << 16);
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
        }
    }
}

double SyncSeconds(const std::filesystem::path& db, const std::vector<std::string>& files,
                   index::SyncCounts* counts = nullptr) {
    const auto start = Clock::now();
    auto index = index::OpenIndex(db);
    const index::SyncCounts c = index::Sync(*index, files, {});
    if (counts)
        *counts = c;
    return Seconds(start);
}

// `count` copies of one small MP3, each tagged by mutagen (ID3v2.4) with a title, artist, album
// artist, album, track and year of its own, in one Python process.
bool MakeTaggedSongs(const std::string& folder, long count) {
    std::filesystem::create_directories(folder);
    const std::string seed = folder + "/seed.mp3";
    if (std::system(("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=0.5 -ar 44100 "
                     "-c:a libmp3lame -b:a 64k '" +
                     seed + "'")
                        .c_str()) != 0)
        return false;
    const std::string script = R"(
import os, shutil, sys
from mutagen.id3 import ID3, TALB, TDRC, TIT2, TPE1, TPE2, TRCK, TCON
folder, count = sys.argv[1], int(sys.argv[2])
seed = os.path.join(folder, "seed.mp3")
for i in range(count):
    artist, album = i // 50, i // 10
    d = os.path.join(folder, "a%04d" % artist, "b%05d" % album)
    os.makedirs(d, exist_ok=True)
    path = os.path.join(d, "%06d.mp3" % i)
    shutil.copyfile(seed, path)
    t = ID3()
    t.add(TIT2(encoding=3, text=["Song %d of the night" % i]))
    t.add(TPE1(encoding=3, text=["Artist %d" % artist]))
    t.add(TPE2(encoding=3, text=["Artist %d" % artist]))
    t.add(TALB(encoding=3, text=["Album %d" % album]))
    t.add(TRCK(encoding=3, text=["%d/10" % (i % 10 + 1)]))
    t.add(TDRC(encoding=3, text=["%d" % (1960 + album % 60)]))
    t.add(TCON(encoding=3, text=["Rock"]))
    t.save(path, v1=0, v2_version=4)
os.remove(seed)
)";
    const std::string py = folder + "/../make-songs.py";
    std::ofstream(py) << script;
    return std::system(("/usr/bin/python3 '" + py + "' '" + folder + "' " + std::to_string(count))
                           .c_str()) == 0;
}

int Build(const std::string& folder, long count) {
    const std::string songs = folder + "/songs";
    if (!std::filesystem::exists(songs) && !MakeTaggedSongs(songs, count)) {
        std::fprintf(stderr, "could not make the songs (ffmpeg, python3-mutagen)\n");
        return 1;
    }
    const auto files = FilesUnder(songs);
    WarmCache(files);
    const std::filesystem::path db = folder + "/library.db";
    std::filesystem::remove(db);
    std::filesystem::remove(db.string() + "-wal");
    std::filesystem::remove(db.string() + "-shm");
    index::SyncCounts counts;
    const double index = SyncSeconds(db, files, &counts);

    // The reference: the cards' reader of the other tags alone, no database.
    auto start = Clock::now();
    std::size_t named = 0;
    for (const auto& f : files)
        named += !tags::ReadText(f).title.isEmpty();
    const double readText = Seconds(start);

    std::printf("index build, %zu modern-tagged MP3s, warm cache (goal >= 3,000 files/s)\n",
                files.size());
    std::printf("  %-40s %8.2f s %10.0f files/s  (%zu added)\n", "index (tags + SQLite)", index,
                double(files.size()) / index, counts.added);
    std::printf("  %-40s %8.2f s %10.0f files/s  (%zu titled)\n",
                "reference: the cards' tag reader alone", readText, double(files.size()) / readText,
                named);
    return counts.added == files.size() ? 0 : 1;
}

double FindSeconds(const std::string& root) {
    std::fflush(stdout); // the child must not print what is buffered again
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        ::execlp("find", "find", root.c_str(), "-type", "f", "-print", nullptr);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return Seconds(start);
}

int Recheck(const std::string& folder, long count) {
    const std::string tree = folder + "/tree";
    if (!std::filesystem::exists(tree) && !bench::GenerateMusicTree(tree, count, count / 10))
        return 1;
    const auto files = FilesUnder(tree);
    const std::filesystem::path db = folder + "/library.db";
    SyncSeconds(db, files); // the first build
    FindSeconds(tree);      // both runs find the folders in the cache
    constexpr int kRuns = 5;
    std::vector<double> sync, find, syncCpu, findCpu;
    index::SyncCounts counts;
    for (int i = 0; i < kRuns; ++i) {
        double cpu = CpuSeconds(RUSAGE_SELF);
        sync.push_back(SyncSeconds(db, files, &counts));
        syncCpu.push_back(CpuSeconds(RUSAGE_SELF) - cpu);
        cpu = CpuSeconds(RUSAGE_CHILDREN);
        find.push_back(FindSeconds(tree));
        findCpu.push_back(CpuSeconds(RUSAGE_CHILDREN) - cpu);
    }
    for (auto* v : {&sync, &find, &syncCpu, &findCpu})
        std::sort(v->begin(), v->end());
    const double s = sync[kRuns / 2], f = find[kRuns / 2];
    const double sc = syncCpu[kRuns / 2], fc = findCpu[kRuns / 2];
    std::printf("re-check of an unchanged %zu-song library, median of %d (goal <= 1.5x find)\n",
                files.size(), kRuns);
    std::printf("  %-40s %8.3f s  processor %.3f s  (%zu unchanged)\n",
                "index re-check (open, stat, compare)", s, sc, counts.unchanged);
    std::printf("  %-40s %8.3f s  processor %.3f s\n", "reference: find -type f", f, fc);
    std::printf("  %-40s %8.2fx           %.2fx\n", "ratio", s / f, sc / fc);
    return 0;
}

// Each key of a guest typing "artist title" or "title" of songs picked at random: the texts
// after every key but a space (`withSpaces`: after every key).
std::vector<std::string> TypedTexts(const std::vector<bench::Row>& rows, int songs,
                                    bool withSpaces = false) {
    std::mt19937 random(7);
    std::vector<std::string> typed;
    for (int i = 0; i < songs; ++i) {
        const bench::Row& r = rows[random() % rows.size()];
        std::string text = i % 2 ? r.title : r.artist.substr(0, r.artist.find(' ')) + " " + r.title;
        std::transform(text.begin(), text.end(), text.begin(), ::tolower);
        for (std::size_t n = 1; n <= std::min<std::size_t>(text.size(), 14); ++n)
            if (withSpaces || text[n - 1] != ' ')
                typed.push_back(text.substr(0, n));
    }
    return typed;
}

struct Times {
    double p50, p95, max;
};

template <class F>
Times TimeEach(const std::vector<std::string>& typed, F&& run) {
    std::vector<double> ms;
    for (const auto& t : typed) {
        const auto start = Clock::now();
        run(t);
        ms.push_back(Seconds(start) * 1000);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back()};
}

// The plain scan: every word of the typed text the start of a word of the lower-cased title,
// artist or album, over all songs in memory.
bool WordStartIn(const std::string& text, const std::string& word) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        if (at == 0 || text[at - 1] == ' ')
            return true;
    return false;
}

int Query(const std::string& dbPath, long count) {
    const std::filesystem::path db = dbPath;
    const auto rows = bench::MakeRows(count, "/music");
    if (!std::filesystem::exists(db)) {
        const auto start = Clock::now();
        bench::WriteRows(db, rows);
        std::printf("  (%ld rows written in %.1f s)\n", count, Seconds(start));
    }
    const auto typed = TypedTexts(rows, 100);

    const long before = PeakRssKb();
    const auto opening = Clock::now();
    const index::LibraryCatalog catalog(db);
    const double open = Seconds(opening);
    std::size_t results = 0;
    const Times search =
        TimeEach(typed, [&](const std::string& t) { results += catalog.Search(t, 10).size(); });
    const Times searchPage =
        TimeEach(typed, [&](const std::string& t) { results += catalog.Search(t, 100).size(); });
    // The letter grid's hints, asked at each key, a space too: after it every word's first
    // letter is tried.
    const auto keys = TypedTexts(rows, 100, true);
    std::size_t lit = 0;
    const Times next =
        TimeEach(keys, [&](const std::string& t) { lit += catalog.NextLetters(t).size(); });
    const long withIndex = PeakRssKb();

    std::vector<std::string> lower;
    lower.reserve(rows.size());
    for (const bench::Row& r : rows) {
        std::string s = r.title + " " + r.artist + " " + r.album;
        std::transform(s.begin(), s.end(), s.begin(), ::tolower);
        lower.push_back(std::move(s));
    }
    const Times scan =
        std::getenv("KJ_NO_SCAN") ? Times{} : TimeEach(typed, [&](const std::string& t) {
            std::vector<std::string> words;
            for (std::size_t a = 0, b; a < t.size(); a = b + 1) {
                b = std::min(t.find(' ', a), t.size());
                if (b > a)
                    words.push_back(t.substr(a, b - a));
            }
            std::size_t n = 0;
            for (const auto& s : lower)
                n += std::all_of(words.begin(), words.end(),
                                 [&](const std::string& w) { return WordStartIn(s, w); });
            results += n;
        });

    std::uintmax_t size = std::filesystem::file_size(db);
    std::error_code ec;
    size += std::filesystem::file_size(db.string() + "-wal", ec) * !ec;
    std::printf("search at %ld songs, %zu typed texts (goal p95 <= 20 ms at 100,000, <= 50 ms at "
                "1,000,000, with the repaint)\n",
                count, typed.size());
    std::printf("  %-42s p50 %7.2f ms  p95 %7.2f ms  max %7.2f ms\n", "Search, 10 results",
                search.p50, search.p95, search.max);
    std::printf("  %-42s p50 %7.2f ms  p95 %7.2f ms  max %7.2f ms\n", "Search, 100 results",
                searchPage.p50, searchPage.p95, searchPage.max);
    std::printf("  %-42s p50 %7.2f ms  p95 %7.2f ms  max %7.2f ms  (%.1f letters lit)\n",
                "NextLetters (the letter grid's hints)", next.p50, next.p95, next.max,
                double(lit) / double(keys.size()));
    std::printf("  %-42s p50 %7.2f ms  p95 %7.2f ms  max %7.2f ms\n",
                "reference: plain scan in memory (no order)", scan.p50, scan.p95, scan.max);
    std::printf("  %-42s %.1f ms\n", "catalog opened (the library's order read)", open * 1000);
    std::printf("  %-42s %.1f MB (%.0f bytes a song)\n", "library.db", double(size) / 1e6,
                double(size) / double(count));
    std::printf("  %-42s %.1f MB (%.1f MB before the catalog opened)\n",
                "peak memory of this process", double(withIndex) / 1024, double(before) / 1024);
    return results ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc == 4 && mode == "build")
        return Build(argv[2], std::atol(argv[3]));
    if (argc == 4 && mode == "recheck")
        return Recheck(argv[2], std::atol(argv[3]));
    if (argc == 4 && mode == "query")
        return Query(argv[2], std::atol(argv[3]));
    std::fprintf(stderr, "usage: kj_index_bench build|recheck FOLDER FILES | query DB SONGS\n");
    return 2;
}
