/*
 * Wraps one SQLite connection. Database opens it and prepares Statements on it, Statement binds,
 * steps and reads rows, and Transaction brackets writes between BEGIN IMMEDIATE and COMMIT,
 * rolling back in its destructor. Each failure becomes a DatabaseError with the primary result
 * code and the connection's message where there is one.
 */
#include "jukebox/index/Database.h"

#include <sqlite3.h>

namespace kj::index {
namespace {

[[noreturn]] void Fail(sqlite3* db, int code, std::string_view doing) {
    // Extended codes are on (SQLITE_OPEN_EXRESCODE); masking keeps the primary code that damaged()
    // compares, e.g. SQLITE_IOERR_READ (266) & 0xFF = 10, SQLITE_IOERR.
    throw DatabaseError(code & 0xFF, std::string(doing) + ": " +
                                         (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
}

} // namespace

bool DatabaseError::damaged() const {
    return code_ == SQLITE_CORRUPT || code_ == SQLITE_NOTADB || code_ == SQLITE_CANTOPEN ||
           code_ == SQLITE_PERM || code_ == SQLITE_AUTH || code_ == SQLITE_IOERR ||
           code_ == SQLITE_READONLY;
}

Database::Database(const std::filesystem::path& path, bool create) {
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still leave a handle: its message is read first, then it is closed to
        // free it.
        const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError(rc & 0xFF, "open " + path.string() + ": " + why);
    }
    // Milliseconds to retry against another connection's lock before SQLITE_BUSY is thrown.
    sqlite3_busy_timeout(db_, 1000);
}

Database::~Database() {
    sqlite3_close_v2(db_);
}

void Database::Exec(const char* sql) {
    if (const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK)
        Fail(db_, rc, sql);
}

Statement Database::Prepare(std::string_view sql) const {
    return Statement(db_, sql);
}

std::int64_t Database::LastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    if (const int rc = sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &stmt_, nullptr);
        rc != SQLITE_OK)
        Fail(db, rc, sql);
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

Statement& Statement::Bind(int i, std::int64_t value) {
    sqlite3_bind_int64(stmt_, i, value);
    return *this;
}

Statement& Statement::Bind(int i, double value) {
    sqlite3_bind_double(stmt_, i, value);
    return *this;
}

Statement& Statement::Bind(int i, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so `text` may end once Bind returns.
    sqlite3_bind_text(stmt_, i, text.data(), int(text.size()), SQLITE_TRANSIENT);
    return *this;
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Reset first, so the statement can be bound and stepped again once the caller catches.
    sqlite3_reset(stmt_);
    Fail(db_, rc, sqlite3_sql(stmt_));
}

void Statement::Run() {
    while (Step()) {
    }
    Reset();
}

void Statement::Reset() {
    sqlite3_reset(stmt_);
    // Without this, a parameter not bound on the next run would keep the last run's value.
    sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::Real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::Text(int column) const {
    // A NULL column gives an empty string; the byte count is read after the text, as SQLite
    // requires.
    const auto* text = sqlite3_column_text(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              std::size_t(sqlite3_column_bytes(stmt_, column)))
                : std::string();
}

Transaction::Transaction(Database& db) : db_(db) {
    // IMMEDIATE takes the write lock at once, so a busy database fails here rather than at the
    // first write.
    db_.Exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    // A destructor must not throw, so the rollback's result is ignored.
    if (!done_)
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
    db_.Exec("COMMIT");
    // Set only after COMMIT succeeds; a failed commit leaves the transaction for the destructor to
    // roll back.
    done_ = true;
}

} // namespace kj::index
