#include "platform/userfolder/FirstStart.h"

#include "platform/files/WholeFile.h"
#include "platform/listing/Names.h"
#include "platform/userfolder/UserFolder.h"

#include <array>

namespace fs = std::filesystem;

namespace kj::userfolder {
namespace {

constexpr std::string_view kPlayerProgram = "winamp.exe";

bool Fail(std::string* error, const std::string& what, const std::error_code& ec = {}) {
    if (error)
        *error = ec ? what + ": " + ec.message() : what;
    return false;
}

// Writes `contents` to `file` unless something is there already.
bool WriteIfMissing(const fs::path& file, std::string_view contents, std::string* error) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec)))
        return true;
    return files::WriteFileAtomically(file, contents, error);
}

// The sample settings filled in with the folders, unless there are settings already. Each folder
// fills one line; one that would break its line, or split the music folder in two, is refused
// rather than written.
bool WriteSettingsIfMissing(const fs::path& file, std::string_view sample, const fs::path& player,
                            const fs::path& music, std::string* error) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec)))
        return true;
    const std::string winampPath = (player / "").string(), dirs = (music / "").string();
    if (!FitsSetting(winampPath, false))
        return Fail(error, "the player folder \"" + winampPath +
                               "\" cannot be written in jukebox.ini (it holds a line break)");
    if (!FitsSetting(dirs, true))
        return Fail(error, "the music folder \"" + dirs +
                               "\" cannot be written in jukebox.ini (it holds a \";\" or a line "
                               "break); set XDG_MUSIC_DIR to another folder");
    return files::WriteFileAtomically(file, FillSample(sample, winampPath, dirs), error);
}

// The pictures of the look, in the jukebox's two formats, named in any case.
bool IsPicture(const fs::path& file) {
    const std::string name = file.filename().string();
    return listing::MatchesPattern("*.jpg", name) || listing::MatchesPattern("*.bmp", name);
}

bool CopyPictures(const fs::path& from, const fs::path& to, std::string* error) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        std::error_code ignored;
        if (!entry.is_regular_file(ignored) || !IsPicture(entry.path()))
            continue;
        const auto copy = to / entry.path().filename();
        if (fs::exists(fs::symlink_status(copy, ignored)))
            continue;
        const auto bytes = files::ReadWholeFile(entry.path());
        if (!bytes)
            return Fail(error, "cannot read " + entry.path().string());
        if (!files::WriteFileAtomically(copy, *bytes, error))
            return false;
    }
    return !ec || Fail(error, "cannot list " + from.string(), ec);
}

// "winamp.exe" in the user's player folder: a link to the installed player, moved along when
// the install moves; a real program put there by the user stays.
bool LinkPlayer(const fs::path& installed, const fs::path& link, std::string* error) {
    std::error_code ec;
    const auto status = fs::symlink_status(link, ec);
    if (fs::exists(status) && !fs::is_symlink(status))
        return true;
    if (fs::is_symlink(status) && fs::read_symlink(link, ec) == installed)
        return true;
    // Made aside and renamed over the old link, so a player started meanwhile finds one.
    const fs::path fresh = link.parent_path() / ("." + link.filename().string() + ".new");
    fs::remove(fresh, ec);
    fs::create_symlink(installed, fresh, ec);
    if (!ec)
        fs::rename(fresh, link, ec);
    return !ec || Fail(error, "cannot link " + link.string(), ec);
}

} // namespace

fs::path InstalledPlayer(const fs::path& programFolder) {
    return programFolder.parent_path() / kPlayerFolderName / kPlayerProgram;
}

std::string FillSample(std::string_view sample, std::string_view winampPath,
                       std::string_view dirs) {
    constexpr std::array<std::string_view, 2> names = {"@WinampPath@", "@Dirs@"};
    const std::array<std::string_view, 2> values = {winampPath, dirs};
    std::string text(sample);
    for (std::size_t i = 0; i < names.size(); ++i)
        for (auto at = text.find(names[i]); at != std::string::npos;
             at = text.find(names[i], at + values[i].size()))
            text.replace(at, names[i].size(), values[i]);
    return text;
}

bool MakeUserFolder(const fs::path& programFolder, const fs::path& userFolder,
                    const fs::path& music, std::string* error) {
    // The player started from the folder is only as safe as the folders it lies in.
    const fs::path player = userFolder / kPlayerFolderName;
    if (!MakeOwnFolder(userFolder, error) || !MakeOwnFolder(player, error))
        return false;
    std::error_code ec;
    if (fs::create_directories(userFolder / "Albums", ec); ec)
        return Fail(error, "cannot make " + (userFolder / "Albums").string(), ec);

    const auto sample = files::ReadWholeFile(programFolder / kSampleSettings);
    if (!sample)
        return Fail(error, "cannot read " + (programFolder / kSampleSettings).string());
    return WriteSettingsIfMissing(userFolder / "jukebox.ini", *sample, player, music, error) &&
           WriteIfMissing(userFolder / "rndbuffer.m3u", "", error) &&
           CopyPictures(programFolder, userFolder, error) &&
           WriteIfMissing(player / "winamp.ini", "[Winamp]\n", error) &&
           WriteIfMissing(player / "winamp.m3u", "", error) &&
           LinkPlayer(InstalledPlayer(programFolder), player / kPlayerProgram, error);
}

} // namespace kj::userfolder
