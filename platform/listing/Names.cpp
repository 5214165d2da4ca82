/*
 * Compares and matches file names with ASCII letters folded to upper case through Upper. NameLess
 * orders names, and MatchesPattern does '*'/'?' wildcard matching. NamePattern folds a "*" +
 * plain-text pattern's tail once; any other pattern goes to MatchesPattern on every call.
 */
#include "platform/listing/Names.h"

#include <algorithm>

namespace kj::listing {
namespace {

// Only a-z fold. Bytes above 127 stay as they are and, being unsigned, sort after all ASCII.
unsigned char Upper(char c) {
    auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - ('a' - 'A')) : u;
}

bool SameFolded(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Upper(x) == Upper(y); });
}

} // namespace

bool NameLess(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = Upper(a[i]);
        const unsigned char y = Upper(b[i]);
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    // Reached only by names equal but for case, e.g. "abc" and "ABC": plain bytes put "ABC" first.
    return a < b;
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    // The usual shape "*.EXT" is a suffix test; it decides almost every name of a library scan.
    if (pattern.size() >= 1 && pattern.front() == '*' &&
        pattern.find_first_of("*?", 1) == std::string_view::npos) {
        // For "*.MP3" the tail is ".MP3", so "song.mp3" matches. A lone "*" gives an empty tail,
        // which every name matches.
        const std::string_view tail = pattern.substr(1);
        return name.size() >= tail.size() &&
               SameFolded(name.substr(name.size() - tail.size()), tail);
    }
    // General case: greedy match with back-tracking to the last '*', linear in practice.
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || Upper(pattern[p]) == Upper(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the last '*' takes one more name byte and the pattern resumes just
            // after it.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match the empty rest of the name.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

NamePattern::NamePattern(std::string_view pattern)
    : pattern_(pattern), suffix_(!pattern.empty() && pattern.front() == '*' &&
                                 pattern.find_first_of("*?", 1) == std::string_view::npos) {
    if (suffix_)
        for (const char c : pattern.substr(1))
            tail_ += static_cast<char>(Upper(c));
}

bool NamePattern::matches(std::string_view name) const {
    if (!suffix_)
        return MatchesPattern(pattern_, name);
    if (name.size() < tail_.size())
        return false;
    // tail_ is already upper case, so only the name's bytes need folding here.
    const char* end = name.data() + name.size() - tail_.size();
    for (std::size_t i = 0; i < tail_.size(); ++i)
        if (Upper(end[i]) != static_cast<unsigned char>(tail_[i]))
            return false;
    return true;
}

} // namespace kj::listing
