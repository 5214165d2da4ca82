// One SQLite connection and its prepared statements, each an owned handle. A failed call throws
// DatabaseError with SQLite's code, so that a caller tells a damaged file from a busy one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace kj::index {

class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
    int code() const { return code_; } // the primary result code (SQLITE_CORRUPT, ...)
    // Whether the file itself is at fault: not a database, damaged, or not to be opened or read.
    bool damaged() const;

private:
    int code_;
};

class Statement;

class Database {
public:
    // Opens (creating when `create`) the database at `path`; waits up to a second for a lock
    // another connection holds.
    Database(const std::filesystem::path& path, bool create);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void Exec(const char* sql);
    Statement Prepare(std::string_view sql) const;
    std::int64_t LastInsertId() const;
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// A prepared statement: bind by position from 1, step, read columns from 0.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    Statement& Bind(int i, std::int64_t value);
    Statement& Bind(int i, int value) { return Bind(i, std::int64_t(value)); }
    Statement& Bind(int i, double value);
    Statement& Bind(int i, std::string_view text);
    // True while a row is there to read; false once done.
    bool Step();
    // Runs a statement that gives no rows, then makes it ready to run again.
    void Run();
    void Reset();

    std::int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back when left without Commit().
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    Database& db_;
    bool done_ = false;
};

} // namespace kj::index
