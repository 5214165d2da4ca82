// The text rules of the library's index: how an artist sorts, and how typed text becomes a query
// that matches words by their start, whatever the guest types.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kj::index {

// The name an artist sorts by: case and accents folded away ("Émile" and "emile" sort together),
// a leading "The " dropped ("The Beatles" sorts as "beatles").
std::string SortName(const QString& artist);

// The full-text query for `typed`: each word a quoted phrase whose last token may be a word's
// start, all of them required. Words with no letter or digit are left out; empty when none is
// left. Quotes, stars and words like NEAR or OR are only text inside the phrases.
std::string MatchQuery(std::string_view typed);

} // namespace kj::index
