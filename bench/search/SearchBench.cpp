// A key typed on the search line to the result cards repainted, on the real window offscreen over
// a real "library.db" of SONGS songs (rows written straight into it), beside a plain scan of the
// same titles, artists and albums in memory:
//   kj_search_bench DB SONGS
// The guest types the first word of an artist and a title, or a title, key by key; each key is
// timed from the key event until the cards it changed are painted.
#include "bench/index/LibraryRows.h"
#include "jukebox/Form1.h"
#include "jukebox/index/LibraryCatalog.h"

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

struct Times {
    double p50, p95, max;
};

Times Of(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back()};
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void Press(QWidget& form, int key, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&form, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&form, &up);
}

int KeyOf(char c) {
    if (c == ' ')
        return Qt::Key_Space;
    if (c >= '0' && c <= '9')
        return Qt::Key_0 + (c - '0');
    return Qt::Key_A + (std::tolower(static_cast<unsigned char>(c)) - 'a');
}

// What 100 guests type: the first word of the artist and the title, or the title, up to 14
// characters.
std::vector<std::string> Guests(const std::vector<kj::bench::Row>& rows) {
    std::mt19937 random(7);
    std::vector<std::string> typed;
    for (int i = 0; i < 100; ++i) {
        const auto& r = rows[random() % rows.size()];
        std::string artist = r.artist.starts_with("The ") ? r.artist.substr(4) : r.artist;
        std::string text = i % 2 ? r.title : artist.substr(0, artist.find(' ')) + " " + r.title;
        std::transform(text.begin(), text.end(), text.begin(), ::tolower);
        typed.push_back(text.substr(0, 14));
    }
    return typed;
}

bool WordStartIn(const std::string& text, const std::string& word) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        if (at == 0 || text[at - 1] == ' ')
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kj_search_bench DB SONGS\n");
        return 2;
    }
    const fs::path db = argv[1];
    const long count = std::atol(argv[2]);
    const auto rows = kj::bench::MakeRows(count, "/music");
    if (!fs::exists(db)) {
        const auto start = Clock::now();
        kj::bench::WriteRows(db, rows);
        std::printf("  (%ld rows written in %.1f s)\n", count, Ms(start) / 1000);
    }
    const fs::path folder = db.parent_path() / "jukebox";
    fs::create_directories(folder);
    std::ofstream(folder / "jukebox.ini") << "[Kestrivane]\nElideText=1\n";

    QApplication app(argc, argv);
    const kj::index::LibraryCatalog catalog(db);
    kj::Form1 form(kj::Form1Options{folder, folder, false});
    kj::Jukebox& m = form.Model();
    m.UiUp = "38", m.UiDown = "40", m.UiNextpage = "34", m.UiPrevpage = "33", m.Jenter = "13";
    m.Jescape = "27", m.JSearch = "113", m.JBrowse = "114", m.JBack = "8";
    m.ReadKeyMap();
    std::vector<std::string> paths;
    paths.reserve(rows.size());
    for (const auto& r : rows)
        paths.push_back(r.path);
    m.PlayList1.setItems(std::move(paths));
    m.PlayList1.setCurrentIndex(0);
    form.Control().UseCatalog(&catalog);
    form.show();
    QApplication::processEvents();

    PaintCounter counter;
    app.installEventFilter(&counter);
    const auto timed = [&](int key, const QString& text) {
        QApplication::processEvents();
        counter.paints = 0;
        const auto start = Clock::now();
        Press(form, key, text);
        while (counter.paints == 0 && Ms(start) < 2000)
            QApplication::processEvents();
        QApplication::processEvents();
        return Ms(start);
    };

    const double open = timed(Qt::Key_F2, {});
    const auto guests = Guests(rows);
    std::vector<double> keys;
    std::size_t found = 0;
    for (const std::string& text : guests) {
        for (char c : text)
            keys.push_back(timed(KeyOf(c), QString(QChar(c))));
        found += !form.Control().Finder().items().empty();
        Press(form, Qt::Key_Escape);
        Press(form, Qt::Key_F2);
    }
    app.removeEventFilter(&counter);

    // The reference: every typed word the start of a word of the lower-cased title, artist or
    // album, over every song in memory, for the same texts after each key.
    std::vector<std::string> lower;
    lower.reserve(rows.size());
    for (const auto& r : rows) {
        std::string s = r.title + " " + r.artist + " " + r.album;
        std::transform(s.begin(), s.end(), s.begin(), ::tolower);
        lower.push_back(std::move(s));
    }
    std::vector<double> scan;
    std::size_t matched = 0;
    for (const std::string& text : guests)
        for (std::size_t n = 1; n <= text.size(); ++n) {
            const auto start = Clock::now();
            std::vector<std::string> words;
            for (std::size_t a = 0, b; a < n; a = b + 1) {
                b = std::min(text.find(' ', a), n);
                if (b > a)
                    words.push_back(text.substr(a, b - a));
            }
            for (const auto& s : lower)
                matched += std::all_of(words.begin(), words.end(),
                                       [&](const std::string& w) { return WordStartIn(s, w); });
            scan.push_back(Ms(start));
        }

    // The index's share: the same searches alone, as the finder asks them.
    std::vector<double> query;
    for (const std::string& text : guests)
        for (std::size_t n = 1; n <= text.size(); ++n) {
            if (text[n - 1] == ' ')
                continue;
            const auto start = Clock::now();
            matched += catalog.Search(text.substr(0, n), kj::search::kFirstResults).size();
            query.push_back(Ms(start));
        }

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const Times k = Of(keys), s = Of(scan), q = Of(query);
    std::printf("search at %ld songs: a key to the result cards repainted, %zu keys of %zu guests "
                "(goal p95 <= %s)\n",
                count, keys.size(), guests.size(), count > 500000 ? "50 ms" : "20 ms");
    std::printf("  %-44s p50 %7.2f ms  p95 %7.2f ms  max %7.2f ms\n",
                "key -> search -> ten cards repainted", k.p50, k.p95, k.max);
    std::printf("  %-44s p50 %7.2f ms  p95 %7.2f ms  max %7.2f ms\n",
                "  of which the index's Search alone", q.p50, q.p95, q.max);
    std::printf("  %-44s p50 %7.2f ms  p95 %7.2f ms  max %7.2f ms\n",
                "reference: plain scan in memory, no paint", s.p50, s.p95, s.max);
    std::printf("  %-44s %7.2f ms (the playlist's numbers mapped once)\n", "search key, first open",
                open);
    std::printf("  %-44s %zu of %zu\n", "guests with results at their last key", found,
                guests.size());
    std::printf("  %-44s %.1f MB\n", "peak memory of this process", double(usage.ru_maxrss) / 1024);
    return matched > 0 && found > 0 ? 0 : 1;
}
