/*
 * Explains why the library came up empty: no folder is set, the folders are missing, or the
 * folders hold no songs.
 */
#include "jukebox/library/EmptyLibrary.h"

namespace kj::library {

std::string EmptyLibraryNote::line() const {
    return headline + (folders.empty() ? std::string() : ": " + folders) + ". " + remedy;
}

EmptyLibraryNote NoteOnEmptyLibrary(std::string_view dirs,
                                    const std::vector<std::string>& musicDirs,
                                    const std::filesystem::path& settings) {
    const std::string where = "Dirs in [Kestrivane] of " + settings.string();
    if (dirs == settings.string() || musicDirs.empty())
        return {"No music folder is set", {}, "Set " + where};

    std::size_t missing = 0;
    std::string folders;
    for (const std::string& dir : musicDirs) {
        std::error_code ec;
        // The error_code overload never throws; a folder that cannot be checked counts as missing.
        const bool there = std::filesystem::is_directory(dir, ec);
        missing += there ? 0 : 1;
        folders += (folders.empty() ? "" : "; ") + dir + (there ? "" : " (missing)");
    }
    const bool many = musicDirs.size() > 1;
    std::string headline;
    // This applies only when every folder is missing; with one of two there, the note reads, for
    // example, "No songs in the music folders: /a; /b (missing)." followed by the remedy.
    if (missing == musicDirs.size())
        headline = many ? "The music folders are missing" : "The music folder is missing";
    else
        headline = many ? "No songs in the music folders" : "No songs in the music folder";
    return {headline, folders, "Put songs there, or change " + where};
}

} // namespace kj::library
