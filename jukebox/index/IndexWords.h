// Text split into words exactly as the full-text index splits it: its own tokenizer
// (unicode61, diacritics removed), so that a word found here is a word the index holds, folded
// the same way (lower case, no accents).
#pragma once

#include <functional>
#include <memory>
#include <string_view>

struct sqlite3;
struct Fts5Tokenizer;
struct fts5_tokenizer;

namespace kj::index {

class IndexWords {
public:
    // Throws DatabaseError when the connection's SQLite has no full-text index.
    explicit IndexWords(sqlite3* db);
    ~IndexWords();
    IndexWords(const IndexWords&) = delete;
    IndexWords& operator=(const IndexWords&) = delete;

    // Calls `word` with each word of `text`, folded.
    void Split(std::string_view text, const std::function<void(std::string_view)>& word) const;

private:
    std::unique_ptr<fts5_tokenizer> api_;
    Fts5Tokenizer* tokenizer_ = nullptr;
};

} // namespace kj::index
