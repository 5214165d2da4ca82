// The player's edit of "winamp.ini": afterwards the jukebox's settings reader finds an `extlist`
// (the user's, which stays as it was, or the one added), and no other key changes.
#include "fuzz/FuzzSupport.h"
#include "platform/profile/Profile.h"
#include "player/Extlist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kj::fuzz::Scratch scratch;
    const std::string_view ini = kj::fuzz::AsText(data, size);
    const auto file = scratch.path("winamp.ini");
    kj::fuzz::WriteBytes(file, ini);
    const std::string before = kj::profile::ReadString(file, "Winamp", "extlist", "\n", 4096);
    const std::string other = kj::profile::ReadString(file, "Winamp", "volume", "\n", 4096);

    FUZZ_CHECK(kj::player::EnsureExtlist(file, "MP3:WAV"));
    const std::string after = kj::profile::ReadString(file, "Winamp", "extlist", "\n", 4096);
    if (before != "\n")
        FUZZ_CHECK(after == before && kj::fuzz::ReadBytes(file) == ini);
    else
        FUZZ_CHECK(after == "MP3:WAV");
    FUZZ_CHECK(kj::profile::ReadString(file, "Winamp", "volume", "\n", 4096) == other);
    return 0;
}
