// The venue's files: any "queue.m3u", found in a playlist made of its own lines, and any
// "credits.txt". What they load must make sense and survive a save and a load.
#include "fuzz/FuzzSupport.h"
#include "jukebox/venue/VenueFiles.h"

#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kj::fuzz::Scratch scratch;
    const std::string_view text = kj::fuzz::AsText(data, size);
    const auto queueFile = scratch.path("queue.m3u");
    kj::fuzz::WriteBytes(queueFile, text);

    // The playlist holds every line of the input as it stands, twice, so that paths are found.
    std::vector<std::string> playlist;
    for (std::size_t start = 0; start <= text.size();) {
        const auto end = std::min(text.find('\n', start), text.size());
        playlist.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    playlist.insert(playlist.end(), playlist.begin(), playlist.end());

    const auto requests = kj::venue::LoadQueue(queueFile, playlist).requests;
    std::set<kj::venue::Position> entries;
    bool plainPaths = true;
    for (const auto& r : requests) {
        FUZZ_CHECK(r.entry >= 0 && std::size_t(r.entry) < playlist.size());
        FUZZ_CHECK(playlist[std::size_t(r.entry)] == r.path);
        FUZZ_CHECK(entries.insert(r.entry).second); // no entry waits twice
        plainPaths = plainPaths && !r.path.ends_with('\r');
    }
    // A path ending in CR cannot be told from a line ended by CR LF; any other comes back.
    const auto saved = scratch.path("saved.m3u");
    FUZZ_CHECK(kj::venue::SaveQueue(saved, requests));
    if (plainPaths)
        FUZZ_CHECK(kj::venue::LoadQueue(saved, playlist).requests == requests);

    const auto creditsFile = scratch.path("credits.txt");
    kj::fuzz::WriteBytes(creditsFile, text);
    const std::int64_t credits = kj::venue::LoadCredits(creditsFile).credits;
    FUZZ_CHECK(credits >= 0);
    FUZZ_CHECK(kj::venue::SaveCredits(creditsFile, credits));
    FUZZ_CHECK(kj::venue::LoadCredits(creditsFile).credits == credits);
    return 0;
}
