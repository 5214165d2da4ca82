#include "bench/index/LibraryRows.h"

#include "jukebox/index/Database.h"
#include "jukebox/index/Schema.h"
#include "jukebox/index/TextRules.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <random>

namespace kj::bench {
namespace {

// Words of two to four syllables.
class Words {
public:
    explicit Words(std::mt19937& random) : random_(random) {
        static const char* const kSyllables[] = {
            "ka",  "lo", "ri",   "mi", "san", "to", "bel", "ra",  "dan",  "vi", "ne",   "mor",
            "ta",  "li", "gon",  "su", "per", "ha", "zo",  "ex",  "quin", "ye", "wa",   "cho",
            "bri", "el", "ston", "ma", "de",  "fu", "ja",  "pol", "ur",   "ge", "ness", "ol"};
        for (int i = 0; i < 4000; ++i) {
            std::string w;
            const int n = 2 + int(random_() % 3);
            for (int s = 0; s < n; ++s)
                w += kSyllables[random_() % std::size(kSyllables)];
            w[0] = char(std::toupper(static_cast<unsigned char>(w[0])));
            words_.push_back(w);
        }
    }
    std::string Phrase(int minWords, int maxWords) {
        std::string p;
        const int n = minWords + int(random_() % unsigned(maxWords - minWords + 1));
        for (int i = 0; i < n; ++i)
            p += (i ? " " : "") + words_[random_() % words_.size()];
        return p;
    }

private:
    std::mt19937& random_;
    std::vector<std::string> words_;
};

} // namespace

std::vector<Row> MakeRows(long count, const std::string& folder) {
    std::mt19937 random(27);
    Words words(random);
    std::vector<std::string> artists;
    for (long i = 0; i < std::max(1L, count / 50); ++i)
        artists.push_back((random() % 10 == 0 ? "The " : "") + words.Phrase(1, 2));
    std::vector<Row> rows;
    rows.reserve(std::size_t(count));
    std::string album;
    for (long i = 0; i < count; ++i) {
        if (i % 10 == 0)
            album = words.Phrase(1, 3);
        const std::string& artist = artists[std::size_t(i / 50) % artists.size()];
        rows.push_back({folder + "/a" + std::to_string(i / 50) + "/b" + std::to_string(i / 10) +
                            "/" + std::to_string(i) + ".mp3",
                        words.Phrase(1, 4), artist, album, int(i % 10 + 1)});
    }
    return rows;
}

void WriteRows(const std::filesystem::path& db, const std::vector<Row>& rows, std::int64_t size,
               std::int64_t mtime) {
    auto index = index::OpenIndex(db);
    index::Transaction t(*index);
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
    index->Exec("INSERT INTO songs_text(songs_text) VALUES('optimize')");
}

} // namespace kj::bench
