#include "jukebox/index/Schema.h"

#include <sqlite3.h>

namespace kj::index {
namespace {

// `sort_artist` is the sort name of the artist the song is filed under: its album artist where
// it has one, else its artist.
constexpr const char* kCreate = R"(
CREATE TABLE songs(
    id INTEGER PRIMARY KEY,
    path TEXT NOT NULL UNIQUE,
    size INTEGER NOT NULL,
    mtime INTEGER NOT NULL,
    title TEXT NOT NULL,
    artist TEXT NOT NULL,
    album_artist TEXT NOT NULL,
    album TEXT NOT NULL,
    track INTEGER NOT NULL,
    disc INTEGER NOT NULL,
    year INTEGER NOT NULL,
    genre TEXT NOT NULL,
    seconds REAL NOT NULL,
    sort_artist TEXT NOT NULL);
CREATE INDEX songs_by_artist ON songs(sort_artist, album, disc, track);
CREATE VIRTUAL TABLE songs_text USING fts5(title, artist, album, content='songs',
    content_rowid='id', tokenize='unicode61 remove_diacritics 2', prefix='1 2 3');
CREATE TRIGGER songs_added AFTER INSERT ON songs BEGIN
    INSERT INTO songs_text(rowid, title, artist, album)
        VALUES (new.id, new.title, new.artist, new.album);
END;
CREATE TRIGGER songs_removed AFTER DELETE ON songs BEGIN
    INSERT INTO songs_text(songs_text, rowid, title, artist, album)
        VALUES ('delete', old.id, old.title, old.artist, old.album);
END;
CREATE TRIGGER songs_changed AFTER UPDATE OF title, artist, album ON songs BEGIN
    INSERT INTO songs_text(songs_text, rowid, title, artist, album)
        VALUES ('delete', old.id, old.title, old.artist, old.album);
    INSERT INTO songs_text(rowid, title, artist, album)
        VALUES (new.id, new.title, new.artist, new.album);
END;
)";

constexpr const char* kDrop = R"(
DROP TRIGGER IF EXISTS songs_added;
DROP TRIGGER IF EXISTS songs_removed;
DROP TRIGGER IF EXISTS songs_changed;
DROP TABLE IF EXISTS songs_text;
DROP TABLE IF EXISTS songs;
)";

constexpr int kColumns = 3; // title, artist, album

// rank_group(songs_text): 0, 1 or 2 when every typed word matches the title, the artist or the
// album (the first that does); otherwise 3 plus the first column any word matches.
void RankGroup(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* out, int,
               sqlite3_value**) {
    const int phrases = api->xPhraseCount(fts);
    int instances = 0;
    if (api->xInstCount(fts, &instances) != SQLITE_OK) {
        sqlite3_result_int(out, 2 * kColumns);
        return;
    }
    unsigned all = (1u << kColumns) - 1, any = 0;
    constexpr int kMaxPhrases = 32;
    unsigned hits[kMaxPhrases] = {};
    for (int i = 0; i < instances; ++i) {
        int phrase = 0, column = 0, offset = 0;
        if (api->xInst(fts, i, &phrase, &column, &offset) == SQLITE_OK && phrase < kMaxPhrases &&
            column < kColumns)
            hits[phrase] |= 1u << column;
    }
    for (int p = 0; p < phrases && p < kMaxPhrases; ++p)
        all &= hits[p], any |= hits[p];
    for (int c = 0; c < kColumns; ++c)
        if (all & (1u << c))
            return sqlite3_result_int(out, c);
    for (int c = 0; c < kColumns; ++c)
        if (any & (1u << c))
            return sqlite3_result_int(out, kColumns + c);
    sqlite3_result_int(out, 2 * kColumns);
}

fts5_api* Fts5Api(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(stmt, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    return api;
}

} // namespace

void RegisterRanking(Database& db) {
    fts5_api* api = Fts5Api(db.handle());
    if (!api || api->xCreateFunction(api, "rank_group", nullptr, RankGroup, nullptr) != SQLITE_OK)
        throw DatabaseError(SQLITE_ERROR, "the full-text search is missing from SQLite");
}

std::unique_ptr<Database> OpenIndex(const std::filesystem::path& path) {
    auto db = std::make_unique<Database>(path, true);
    // A file that is no database fails here, before anything is written to it.
    auto version = db->Prepare("PRAGMA user_version");
    version.Step();
    const std::int64_t found = version.Int(0);
    version.Reset();
    db->Exec("PRAGMA journal_mode=WAL");
    // A commit is durable at the next checkpoint; a kill loses at most the last batches, never
    // the file's consistency.
    db->Exec("PRAGMA synchronous=NORMAL");
    if (found != kSchemaVersion) {
        Transaction t(*db);
        db->Exec(kDrop);
        db->Exec(kCreate);
        db->Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
        t.Commit();
    }
    RegisterRanking(*db);
    return db;
}

} // namespace kj::index
