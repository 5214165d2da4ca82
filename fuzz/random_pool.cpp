// The random-pool loader: any "rndbuffer.m3u"; what it loads must survive a save and a load.
#include "fuzz/FuzzSupport.h"
#include "jukebox/library/PoolFile.h"

#include <algorithm>

// Writes the input as the pool file and loads it with two different second arguments; the "1" load
// must give plain decimal numbers without leading zeros, which then save and load back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kj::fuzz::Scratch scratch;
    const auto file = scratch.path("rndbuffer.m3u");
    kj::fuzz::WriteBytes(file, kj::fuzz::AsText(data, size));

    // With "0" as the second argument the load must find nothing, whatever the file holds.
    FUZZ_CHECK(kj::library::LoadRandomPool(file, "0").empty());
    const auto pool = kj::library::LoadRandomPool(file, "1");
    for (const std::string& entry : pool) {
        FUZZ_CHECK(!entry.empty() &&
                   std::ranges::all_of(entry, [](char c) { return c >= '0' && c <= '9'; }));
        FUZZ_CHECK(entry == "0" || entry.front() != '0');
    }
    const auto saved = scratch.path("saved.m3u");
    FUZZ_CHECK(kj::library::SaveRandomPool(saved, pool, true));
    FUZZ_CHECK(kj::library::LoadRandomPool(saved, "1") == pool);
    return 0;
}
