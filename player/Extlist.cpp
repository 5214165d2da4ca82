#include "player/Extlist.h"

#include "platform/files/WholeFile.h"
#include "platform/profile/Profile.h"

namespace kj::player {

namespace {
constexpr std::size_t kMaxValue = 65536;
} // namespace

std::string JoinExtensions(const std::vector<std::string>& extensions) {
    std::string out;
    for (const auto& e : extensions) {
        if (!out.empty())
            out += ':';
        out += e;
    }
    return out;
}

bool EnsureExtlist(const std::filesystem::path& iniFile, std::string_view value,
                   std::string* error) {
    const auto read = kj::files::ReadWholeFile(iniFile);
    if (!read && std::filesystem::exists(iniFile)) {
        if (error) // unreadable: leave the user's file alone
            *error = "cannot read " + iniFile.string();
        return false;
    }
    // Read and written by the jukebox's own settings rules, so that it finds what is added here.
    constexpr std::string_view absent = "\n"; // no value can hold a line break
    if (profile::ReadString(iniFile, "Winamp", "extlist", absent, kMaxValue) != absent)
        return true;
    if (profile::WriteString(iniFile, "Winamp", "extlist", value))
        return true;
    if (error)
        *error = "cannot write " + iniFile.string();
    return false;
}

} // namespace kj::player
