#include "jukebox/index/Schema.h"

namespace kj::index {
namespace {

// `credit` is the artist the song is filed under: its album artist where it has one, else its
// artist; `sort_artist` is the credit's sort name.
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
    credit TEXT NOT NULL,
    sort_artist TEXT NOT NULL);
CREATE INDEX songs_by_artist ON songs(sort_artist, credit, album, disc, track);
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

} // namespace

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
    return db;
}

} // namespace kj::index
