/*
 * Builds the music trees the benchmarks run against. MakeSourceSongs has ffmpeg render a
 * one-second stereo 440 Hz sine WAV, encodes it with lame into `count` MP3s, and then deletes the
 * WAV. GenerateMusicTree first lists every artist and album folder in memory and creates them all.
 * It then spreads the files round-robin over that list, each file being either empty or a hard
 * link to one of the sources. GenerateCommand checks the arguments, makes the sources in
 * ROOT.sources only for --linked, and turns the result into an exit status.
 */
#include "bench/library/MusicTree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kj::bench {

std::vector<std::string> MakeSourceSongs(const std::string& folder, int count) {
    std::filesystem::create_directories(folder);
    const std::string wav = folder + "/tone.wav";
    // Paths go to the shell inside single quotes; a nonzero exit from either encoder makes the
    // whole result empty, which GenerateCommand treats as failure.
    if (std::system(("ffmpeg -nostdin -y -loglevel error -f lavfi -i sine=frequency=440:"
                     "duration=1 -ac 2 '" +
                     wav + "'")
                        .c_str()) != 0)
        return {};
    std::vector<std::string> songs;
    for (int i = 0; i < count; ++i) {
        const std::string mp3 = folder + "/" + std::to_string(i) + ".mp3";
        if (std::system(("lame --quiet -b 64 --tt Tone" + std::to_string(i) + " '" + wav + "' '" +
                         mp3 + "'")
                            .c_str()) != 0)
            return {};
        songs.push_back(mp3);
    }
    std::filesystem::remove(wav);
    return songs;
}

bool GenerateMusicTree(const std::string& root, long files, long folders,
                       const std::vector<std::string>& sources) {
    // top is the smallest number whose square reaches `folders`. For folders=1000, 31²=961 is too
    // small, so top=32 and perTop=1000/32-1=30, giving 32 artists plus 960 albums, 992 folders.
    // For folders of 1 or less, top is 1 and perTop is 0 or -1, so the tree has a single artist
    // folder.
    long top = 1;
    while (top * top < folders)
        ++top;
    const long perTop = folders / top - 1; // subfolders under each top folder
    std::vector<std::string> all;
    for (long a = 0; a < top; ++a) {
        const std::string artist =
            root + "/Artist " + std::to_string(a) + (a % 2 ? " Band" : " group");
        all.push_back(artist);
        for (long b = 0; b < perTop; ++b)
            all.push_back(artist + "/" + (b % 3 ? "album " : "Album ") + std::to_string(b));
    }
    std::filesystem::create_directories(root);
    for (const auto& folder : all)
        ::mkdir(folder.c_str(), 0755);
    // Indexed by i%10, so one file in ten is ".jpg" and the MP3s come in mixed letter case.
    const char* kinds[] = {".mp3", ".MP3", ".flac", ".ogg", ".mp3",
                           ".wav", ".mp3", ".Mp3",  ".m4a", ".jpg"};
    for (long i = 0; i < files; ++i) {
        // Round-robin: with 992 folders, file 992 goes back to the first artist.
        const std::string& folder = all[static_cast<std::size_t>(i) % all.size()];
        // The i%97 prefix repeats across files; the full index i keeps every name unique.
        const std::string name = folder + "/" + std::to_string(i % 97) + " - Some Title Of Song " +
                                 std::to_string(i) + kinds[i % 10];
        bool made = false;
        if (sources.empty()) {
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Counts as made only when both open and close succeed, so errno below comes from
            // whichever failed.
            made = fd >= 0 && ::close(fd) == 0;
        } else {
            // Sources are used in turn: with 32 sources and 1,000,000 files, each source gets
            // 31,250 links.
            made = ::link(sources[static_cast<std::size_t>(i) % sources.size()].c_str(),
                          name.c_str()) == 0;
        }
        if (!made) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), std::strerror(errno));
            return false;
        }
    }
    std::printf("generated %ld files in %zu folders under %s%s\n", files, all.size() + 1,
                root.c_str(), sources.empty() ? "" : " (links to real MP3s)");
    return true;
}

int GenerateCommand(int argc, char** argv) {
    // argv[1] is the subcommand itself, so ROOT FILES FOLDERS are argv[2..4] and argc must be 5,
    // or 6 with exactly "--linked".
    if (argc < 5 || argc > 6 || (argc == 6 && std::strcmp(argv[5], "--linked") != 0)) {
        std::fprintf(stderr, "usage: %s generate ROOT FILES FOLDERS [--linked]\n", argv[0]);
        return 2;
    }
    const std::string root = argv[2];
    std::vector<std::string> sources;
    if (argc == 6 && (sources = MakeSourceSongs(root + ".sources")).empty())
        return 1;
    // atol gives 0 for text that is not a number, so such a FILES makes no files.
    return GenerateMusicTree(root, std::atol(argv[3]), std::atol(argv[4]), sources) ? 0 : 1;
}

} // namespace kj::bench
