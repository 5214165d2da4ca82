// The player's reader of its playlist file "winamp.m3u": what it reads, it writes back so that
// the next start reads the same list.
#include "fuzz/FuzzSupport.h"
#include "player/M3u.h"

namespace {

bool SameEntries(const std::vector<kj::player::Entry>& a, const std::vector<kj::player::Entry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.path == y.path && x.seconds == y.seconds;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto entries = kj::player::ParseM3u(kj::fuzz::AsText(data, size), "/player");
    for (const auto& e : entries) {
        FUZZ_CHECK(!e.path.empty() && e.path.find('\n') == std::string::npos);
        FUZZ_CHECK(e.seconds >= -1);
    }
    const auto again = kj::player::ParseM3u(kj::player::FormatM3u(entries), "/player");
    FUZZ_CHECK(SameEntries(again, entries));
    return 0;
}
