// A small library for the search and browse tests: real songs encoded and tagged by mutagen,
// indexed into a real "library.db". Three artists (one "The …", one with an accent) and 25
// fillers by one more for paging; the playlist holds the fillers first, as a scan's order may.
#pragma once

#include "jukebox/index/LibraryCatalog.h"
#include "tests/support/TempTree.h"

#include <memory>
#include <string>
#include <vector>

namespace kj::test {

struct FinderLibrary {
    TempTree folder;
    std::vector<std::string> playlist;
    std::unique_ptr<index::LibraryCatalog> catalog;

    // Null when the encoders or mutagen are missing.
    static std::unique_ptr<FinderLibrary> Make();
};

} // namespace kj::test
