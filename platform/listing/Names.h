#pragma once

#include <string>
#include <string_view>

// File-name rules of the original platform: names compare and match without regard to the case
// of ASCII letters; every other byte compares as itself.
namespace kj::listing {

// Orders names as the original platform listed them: letters folded to upper case, then byte by
// byte; names equal but for case fall back to plain byte order so the order is total.
bool NameLess(std::string_view a, std::string_view b);

// Wildcard match of a listing pattern such as "*.MP3": '*' stands for any run of bytes, '?' for
// exactly one; every other byte matches itself without regard to case.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// A pattern made ready to test many names, with the answers of MatchesPattern: the usual "*.EXT"
// is folded once, so each name costs one comparison of its end.
class NamePattern {
public:
    explicit NamePattern(std::string_view pattern);
    bool matches(std::string_view name) const;

private:
    std::string pattern_;
    std::string tail_; // upper case: the end every name must have, for a "*" + plain text
    bool suffix_ = false;
};

} // namespace kj::listing
