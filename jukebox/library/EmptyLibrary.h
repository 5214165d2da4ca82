#pragma once
// What the jukebox says when the library scan found no song: which music folders it looked in
// and the setting that names them, so that a new user knows where the songs go.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kj::library {

struct EmptyLibraryNote {
    std::string headline; // "No songs in the music folder", "The music folder is missing", ...
    std::string folders;  // the folders looked in, "; " between them, a missing one marked
    std::string remedy;   // where the songs go, or the setting to change
    // The note as one line, for the standard error.
    std::string line() const;
};

// The note for the "Dirs" value `dirs`, already split into `musicDirs`, of the settings file
// `settings`. An absent key reads as the settings file's own path: then no folder is set.
EmptyLibraryNote NoteOnEmptyLibrary(std::string_view dirs,
                                    const std::vector<std::string>& musicDirs,
                                    const std::filesystem::path& settings);

} // namespace kj::library
