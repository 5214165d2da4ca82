#pragma once
// The music trees of the benchmarks: two levels of folders, like artist/album, files spread
// evenly over them and named like songs, a tenth of them not songs (".jpg").
#include <string>
#include <vector>

namespace kj::bench {

// Makes `count` real 1-second MP3s (ffmpeg and lame, tagged "Tone0", "Tone1", ...) in `folder`;
// their paths, or none when an encoder failed.
std::vector<std::string> MakeSourceSongs(const std::string& folder, int count = 32);

// Makes `files` files in `folders` folders under `root`. With `sources`, every file is a hard
// link to one of them in turn, so the player can really play any song of the tree (a file system
// allows some 65,000 links to one file: use enough sources); without, the files are empty.
// False, with the reason on stderr, when a file could not be made.
bool GenerateMusicTree(const std::string& root, long files, long folders,
                       const std::vector<std::string>& sources = {});

// The command-line form shared by the benchmarks: "generate ROOT FILES FOLDERS [--linked]";
// a linked tree's source songs are kept beside it, in ROOT.sources. The exit status.
int GenerateCommand(int argc, char** argv);

} // namespace kj::bench
