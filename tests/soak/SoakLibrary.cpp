#include "tests/soak/SoakLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kj::test {
namespace {

constexpr int kSongs = 16;

void Run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

// Song k: MP3s carry an ID3v1 tag, Ogg files Vorbis comments; the FLAC and WAV files have no
// tags and are named "Artist-Title.ext", and their cards take the part after the dash less its
// extension.
SoakSong Song(int k) {
    const std::string n = std::to_string(k + 10); // two digits keep the file-name order
    const std::string title = "Song " + n, artist = "Singer " + n;
    switch (k % 4) {
    case 0:
    case 2:
        return {"s" + n + ".mp3", title, artist};
    case 1:
        return {artist + "-" + title + ".ogg", title, artist};
    case 3:
        return {artist + "-" + title + (k % 8 == 3 ? ".flac" : ".wav"), title, artist};
    }
    return {};
}

void Encode(const SoakSong& song, int k, const std::string& dir) {
    const std::string wav = dir + "/src" + std::to_string(k) + ".wav";
    const std::string out = dir + "/" + song.file;
    // 2.0, 2.6, 2.2 and 2.7 s: songs end at any moment of a second, not only on a whole one.
    const char* const lengths[] = {"2.0", "2.6", "2.2", "2.7"};
    Run("ffmpeg -nostdin -y -loglevel error -f lavfi -i sine=frequency=" +
        std::to_string(300 + 40 * k) + ":duration=" + lengths[(k / 4) % 4] +
        " -ac 2 -ar 44100 -c:a pcm_s16le '" + wav + "'");
    if (song.file.ends_with(".mp3"))
        Run("lame --quiet -b 128 --cbr --add-id3v2 --tt '" + song.title + "' --ta '" + song.artist +
            "' '" + wav + "' '" + out + "'");
    else if (song.file.ends_with(".ogg"))
        Run("oggenc --quiet -a '" + song.artist + "' -t '" + song.title + "' -o '" + out + "' '" +
            wav + "'");
    else if (song.file.ends_with(".flac"))
        Run("flac --silent -f -o '" + out + "' '" + wav + "'");
    else
        fs::copy_file(wav, out, fs::copy_options::overwrite_existing);
    fs::remove(wav);
}

} // namespace

std::vector<SoakSong> MakeSoakLibrary(const std::string& music) {
    const char* build = std::getenv("KJ_BUILD_DIR");
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    const std::string dir = (build ? fs::path(build) : here).string() + "/test-media-soak";
    fs::create_directories(dir);
    const int lock = ::open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ::flock(lock, LOCK_EX); // another test process of this build may be making them
    std::vector<SoakSong> songs;
    for (int k = 0; k < kSongs; ++k)
        songs.push_back(Song(k));
    if (!fs::exists(dir + "/.done")) {
        for (int k = 0; k < kSongs; ++k)
            Encode(songs[std::size_t(k)], k, dir);
        std::ofstream(dir + "/.done") << "made\n";
    }
    ::close(lock);
    fs::create_directories(music);
    for (const SoakSong& song : songs)
        fs::copy_file(dir + "/" + song.file, music + "/" + song.file,
                      fs::copy_options::overwrite_existing);
    std::sort(songs.begin(), songs.end(),
              [](const SoakSong& a, const SoakSong& b) { return a.file < b.file; });
    return songs;
}

} // namespace kj::test
