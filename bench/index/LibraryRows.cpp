/*
 * Builds a repeatable library of made-up songs and writes it into the song index. Each generator
 * seeds its own mt19937 with 27 and shares it by reference with its word source, so the word pool,
 * every artist, album and title come from one stream, and the same count always gives the same
 * rows. SyllableRows assigns artists and albums by row number, while WordRows draws them per
 * artist from Zipf-weighted dictionary words. MakeRows picks one of the two, and WriteRows inserts
 * the rows in one transaction and then optimizes the full-text table.
 */
#include "bench/index/LibraryRows.h"

#include "jukebox/index/Database.h"
#include "jukebox/index/Schema.h"
#include "jukebox/index/TextRules.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <numeric>
#include <random>
#include <stdexcept>

namespace kj::bench {
namespace {

// Words of two to four syllables.
class Words {
public:
    // The 4000-word pool is built from the caller's generator, so constructing it advances the
    // stream that later phrases draw from.
    explicit Words(std::mt19937& random) : random_(random) {
        static const char* const kSyllables[] = {
            "ka",  "lo", "ri",   "mi", "san", "to", "bel", "ra",  "dan",  "vi", "ne",   "mor",
            "ta",  "li", "gon",  "su", "per", "ha", "zo",  "ex",  "quin", "ye", "wa",   "cho",
            "bri", "el", "ston", "ma", "de",  "fu", "ja",  "pol", "ur",   "ge", "ness", "ol"};
        for (int i = 0; i < 4000; ++i) {
            std::string w;
            // Gives 2, 3 or 4 syllables a word.
            const int n = 2 + int(random_() % 3);
            for (int s = 0; s < n; ++s)
                w += kSyllables[random_() % std::size(kSyllables)];
            w[0] = char(std::toupper(static_cast<unsigned char>(w[0])));
            words_.push_back(w);
        }
    }
    std::string Phrase(int minWords, int maxWords) {
        std::string p;
        // The range is inclusive: Phrase(1, 3) draws 1 + random % 3, one to three words. maxWords
        // must not be below minWords.
        const int n = minWords + int(random_() % unsigned(maxWords - minWords + 1));
        for (int i = 0; i < n; ++i)
            p += (i ? " " : "") + words_[random_() % words_.size()];
        return p;
    }

private:
    std::mt19937& random_;
    std::vector<std::string> words_;
};

// English words drawn by Zipf's law: the word of rank r (a random order of the list) as often
// as 1 / r.
class EnglishWords {
public:
    explicit EnglishWords(std::mt19937& random) : random_(random) {
        std::ifstream in(kWordList);
        for (std::string w; std::getline(in, w);)
            if (w.size() >= 2 && w.size() <= 12 &&
                std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
                words_.push_back(w);
        if (words_.empty())
            throw std::runtime_error(std::string("no words in ") + kWordList +
                                     " (scripts/setup.sh installs wamerican)");
        // Shuffling makes rank order random, so the most frequent word is not simply the
        // alphabetically first one.
        std::shuffle(words_.begin(), words_.end(), random_);
        double total = 0;
        // Running sums of 1/(r+1): the first three are 1, 1.5 and 1.833, so rank 0 holds an
        // interval twice as wide as rank 1.
        for (std::size_t r = 0; r < words_.size(); ++r)
            weights_.push_back(total += 1.0 / double(r + 1));
    }
    std::string Word() {
        // The draw is scaled to [0, total], and lower_bound finds the first running sum at or
        // above it. With sums 1, 1.5 and 1.833, a draw of 1.2 lands on rank 1. The min keeps a
        // rounding overshoot at the top end inside the list.
        const double at = double(random_()) / double(std::mt19937::max()) * weights_.back();
        const auto r =
            std::size_t(std::lower_bound(weights_.begin(), weights_.end(), at) - weights_.begin());
        std::string w = words_[std::min(r, words_.size() - 1)];
        w[0] = char(std::toupper(static_cast<unsigned char>(w[0])));
        return w;
    }
    // Of one word with the weight weights[0], two with weights[1], and so on.
    std::string Phrase(std::initializer_list<int> weights) {
        // With {40, 45, 15}, pick is 0..99: pick 30 gives one word, pick 50 leaves 10 and then
        // breaks at two words, and pick 90 gives three. Since pick is below the sum, the loop
        // always breaks before n passes the weights' count.
        int pick = int(random_() % unsigned(std::accumulate(weights.begin(), weights.end(), 0)));
        int n = 1;
        for (const int w : weights) {
            if ((pick -= w) < 0)
                break;
            ++n;
        }
        std::string p;
        for (int i = 0; i < n; ++i)
            p += (i ? " " : "") + Word();
        return p;
    }

private:
    static constexpr const char* kWordList = "/usr/share/dict/words";
    std::mt19937& random_;
    std::vector<std::string> words_;
    std::vector<double> weights_; // running sums
};

std::vector<Row> SyllableRows(long count, const std::string& folder) {
    std::mt19937 random(27);
    Words words(random);
    std::vector<std::string> artists;
    // At least one artist even below 50 rows, so the modulo on artists.size() never divides by
    // zero.
    for (long i = 0; i < std::max(1L, count / 50); ++i)
        artists.push_back((random() % 10 == 0 ? "The " : "") + words.Phrase(1, 2));
    std::vector<Row> rows;
    rows.reserve(std::size_t(count));
    std::string album;
    for (long i = 0; i < count; ++i) {
        // The album changes every ten rows and the artist every fifty, matching the
        // a<i/50>/b<i/10> folders in the path.
        if (i % 10 == 0)
            album = words.Phrase(1, 3);
        // When count is not a multiple of 50, the last partial group wraps around: with 120 rows
        // there are two artists and rows 100 to 119 reuse artist 0.
        const std::string& artist = artists[std::size_t(i / 50) % artists.size()];
        rows.push_back({folder + "/a" + std::to_string(i / 50) + "/b" + std::to_string(i / 10) +
                            "/" + std::to_string(i) + ".mp3",
                        words.Phrase(1, 4), artist, album, int(i % 10 + 1)});
    }
    return rows;
}

std::vector<Row> WordRows(long count, const std::string& folder) {
    std::mt19937 random(27);
    EnglishWords words(random);
    std::vector<Row> rows;
    rows.reserve(std::size_t(count));
    long artistNumber = 0, albumNumber = 0;
    // Every nested loop also checks the count, so the last artist or album may be cut short.
    while (long(rows.size()) < count) {
        const std::string artist = (random() % 8 == 0 ? "The " : "") + words.Phrase({40, 45, 15});
        const int albums = 1 + int(random() % 9);
        // albumNumber runs across artists, so album folders stay unique in the whole library.
        for (int a = 0; a < albums && long(rows.size()) < count; ++a, ++albumNumber) {
            const std::string album = words.Phrase({35, 35, 20, 10});
            for (int track = 1; track <= 10 && long(rows.size()) < count; ++track) {
                const long i = long(rows.size());
                rows.push_back({folder + "/a" + std::to_string(artistNumber) + "/b" +
                                    std::to_string(albumNumber) + "/" + std::to_string(i) + ".mp3",
                                words.Phrase({20, 35, 25, 12, 8}), artist, album, track});
            }
        }
        ++artistNumber;
    }
    return rows;
}

} // namespace

std::vector<Row> MakeRows(long count, const std::string& folder, Names names) {
    return names == Names::Words ? WordRows(count, folder) : SyllableRows(count, folder);
}

void WriteRows(const std::filesystem::path& db, const std::vector<Row>& rows, std::int64_t size,
               std::int64_t mtime) {
    auto index = index::OpenIndex(db);
    index::Transaction t(*index);
    // ?5 is bound once and fills both artist and credit, while album_artist, disc, year, genre and
    // seconds are the same fixed values for every row.
    auto insert = index->Prepare(
        "INSERT INTO songs(path, size, mtime, title, artist, album_artist, album, track, disc, "
        "year, genre, seconds, credit, sort_artist) VALUES (?1, ?2, ?3, ?4, ?5, '', ?6, ?7, 1, "
        "2000, 'Rock', 200, ?5, ?8)");
    for (const Row& r : rows)
        insert.Bind(1, r.path)
            .Bind(2, size)
            .Bind(3, mtime)
            .Bind(4, r.title)
            .Bind(5, r.artist)
            .Bind(6, r.album)
            .Bind(7, r.track)
            .Bind(8, index::SortName(QString::fromStdString(r.artist)))
            .Run();
    t.Commit();
    // The full-text 'optimize' command runs after the commit, once all rows are in the table.
    index->Exec("INSERT INTO songs_text(songs_text) VALUES('optimize')");
}

} // namespace kj::bench
