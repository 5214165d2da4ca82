/*
 * Splits text with the FTS5 unicode61 tokenizer, created with the same arguments the full-text
 * table uses, so the words match the index's terms. The fts5_api pointer is fetched through SQL,
 * and Split passes its callback to the tokenizer as a context pointer.
 */
#include "jukebox/index/IndexWords.h"

#include "jukebox/index/Database.h"

#include <sqlite3.h>

namespace kj::index {
namespace {

fts5_api* Fts5Of(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* s = nullptr;
    // SQLite's way to reach fts5_api: bind a pointer typed "fts5_api_ptr" and select fts5(); api
    // stays null without FTS5.
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(s, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(s);
    }
    sqlite3_finalize(s);
    return api;
}

} // namespace

IndexWords::IndexWords(sqlite3* db) : api_(std::make_unique<fts5_tokenizer>()) {
    fts5_api* fts5 = Fts5Of(db);
    void* context = nullptr;
    // The table's own tokenizer arguments (Schema.cpp).
    const char* args[] = {"remove_diacritics", "2"};
    if (!fts5 || fts5->xFindTokenizer(fts5, "unicode61", &context, api_.get()) != SQLITE_OK ||
        api_->xCreate(context, args, 2, &tokenizer_) != SQLITE_OK)
        throw DatabaseError(SQLITE_ERROR, "the full-text index's tokenizer is not there");
}

IndexWords::~IndexWords() {
    api_->xDelete(tokenizer_);
}

void IndexWords::Split(std::string_view text,
                       const std::function<void(std::string_view)>& word) const {
    // Captures nothing, so it converts to the C callback; the std::function comes through
    // `context`.
    const auto each = [](void* context, int, const char* token, int length, int, int) {
        (*static_cast<const std::function<void(std::string_view)>*>(context))(
            std::string_view(token, std::size_t(length)));
        return SQLITE_OK;
    };
    api_->xTokenize(tokenizer_, const_cast<std::function<void(std::string_view)>*>(&word),
                    FTS5_TOKENIZE_DOCUMENT, text.data(), int(text.size()), each);
}

} // namespace kj::index
