/*
 * Builds the test MP3s and pictures with ffmpeg, plus a Python mutagen script that embeds the
 * cover, into one folder per build. An exclusive flock on .lock and a .done marker written last
 * let test processes running side by side share a single set. Songs() builds the set on the first
 * call in each process and returns the same paths afterwards. Any failing command throws, which
 * leaves .done unwritten.
 */
#include "tests/mpris/RemoteSongs.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace kj::test {
namespace {

// Output is discarded; any nonzero exit status throws with the command text.
void Run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

// A 30-second stereo sine tone at `hz`, 64 kbit/s; `tags` are raw ffmpeg arguments.
void Mp3(const std::string& out, int hz, const std::string& tags) {
    Run("ffmpeg -nostdin -y -loglevel error -f lavfi -i sine=frequency=" + std::to_string(hz) +
        ":duration=30 -ac 2 -c:a libmp3lame -b:a 64k " + tags + " '" + out + "'");
}

// The files, made unless an earlier test process of this build has made them already.
RemoteSongs Make() {
    RemoteSongs songs;
    const char* build = std::getenv("KJ_BUILD_DIR");
    const auto here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    // The folder goes under KJ_BUILD_DIR when it is set, otherwise beside the running executable.
    songs.folder = (build ? std::filesystem::path(build) : here).string() + "/test-media-remote";
    const std::string& d = songs.folder;
    std::filesystem::create_directories(d + "/Bob");
    songs.tagged = d + "/tagged.mp3";
    songs.cover = d + "/embedded.jpg";
    songs.beside = d + "/Bob/two.mp3";
    songs.besideArt = d + "/Bob/cover.png";
    songs.plain = d + "/plain.mp3";
    const int lock = ::open((d + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ::flock(lock, LOCK_EX); // parallel test processes wait for the first one
    // Checked while holding the lock, so a waiting process sees the finished marker.
    if (!std::filesystem::exists(d + "/.done")) {
        Run("ffmpeg -nostdin -y -loglevel error -f lavfi -i color=red:s=32x32 -frames:v 1 '" +
            songs.cover + "'");
        Mp3(songs.tagged, 440,
            "-metadata title=Tone -metadata artist=Ann -metadata 'album=First Album'");
        // Debian's tagger embeds the cover the way today's taggers do.
        Run("/usr/bin/python3 -c \"import sys; from mutagen.id3 import ID3, APIC; "
            "t = ID3(sys.argv[1]); t.add(APIC(encoding=3, mime='image/jpeg', type=3, desc='', "
            "data=open(sys.argv[2], 'rb').read())); t.save()\" '" +
            songs.tagged + "' '" + songs.cover + "'");
        Mp3(songs.beside, 660, "-metadata title=Two -metadata artist=Bob");
        Run("ffmpeg -nostdin -y -loglevel error -f lavfi -i color=blue:s=32x32 -frames:v 1 '" +
            songs.besideArt + "'");
        // Dropping inherited metadata and writing no ID3v2 tag leaves this file untagged.
        Mp3(songs.plain, 550, "-map_metadata -1 -id3v2_version 0");
        std::ofstream(d + "/.done") << "made\n";
    }
    ::close(lock);
    return songs;
}

} // namespace

const RemoteSongs& Songs() {
    // Initialised on the first call only; later calls return the same object.
    static const RemoteSongs songs = Make();
    return songs;
}

} // namespace kj::test
