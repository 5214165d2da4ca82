/*
 * Makes the sample sound files that the player tests share, once per build folder, by running
 * ffmpeg, lame, oggenc and flac through the shell. TestMedia keeps one Media per process. Make
 * picks the folder and holds an exclusive file lock while Fill sets the paths and generates the
 * files, unless a marker shows an earlier run finished.
 */
#include "tests/support/TestMedia.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace kj::test {

namespace {

void Run(const std::string& command) {
    // Output is discarded; any nonzero status throws, naming the command.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

std::string Sine(const std::string& dir, const char* name, int hz, int seconds, int rate,
                 int channels) {
    const std::string out = dir + "/" + name;
    // Renders a sine tone straight to 16-bit little-endian PCM WAV at the given rate and channel
    // count.
    Run("ffmpeg -nostdin -y -loglevel error -f lavfi -i sine=frequency=" + std::to_string(hz) +
        ":duration=" + std::to_string(seconds) + ":sample_rate=" + std::to_string(rate) + " -ac " +
        std::to_string(channels) + " -c:a pcm_s16le '" + out + "'");
    return out;
}

void Fill(Media& m);

// The files, made unless an earlier test process of this build has made them already.
Media Make() {
    Media m;
    const char* build = std::getenv("KJ_BUILD_DIR");
    const auto here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    m.folder = (build ? std::filesystem::path(build) : here).string() + "/test-media-player";
    const std::string& d = m.folder;
    std::filesystem::create_directories(d);
    // The lock is held across Fill, so a second process waits here and then finds the .done
    // marker; closing the descriptor releases the lock.
    const int lock = ::open((d + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ::flock(lock, LOCK_EX); // parallel test processes wait for the first one
    Fill(m);
    ::close(lock);
    return m;
}

void Fill(Media& m) {
    const std::string& d = m.folder;
    m.tone = d + "/tone.mp3";
    m.ogg = d + "/two.ogg";
    m.flac = d + "/three.flac";
    m.wav = d + "/plain.wav";
    m.mp2 = d + "/layer2.mp2";
    m.corrupt = d + "/corrupt.mp3";
    m.missing = d + "/missing.mp3";
    // Paths are set before this check, so a process that skips the work still gets them. .done is
    // written last, so an interrupted run leaves no marker and the next run makes everything
    // again.
    if (std::filesystem::exists(d + "/.done"))
        return;
    const auto toneWav = Sine(d, "tone-src.wav", 440, 2, 44100, 2);
    Run("lame --quiet -b 128 --cbr --tt Tone --ta Ann '" + toneWav + "' '" + m.tone + "'");
    const auto oggWav = Sine(d, "ogg-src.wav", 660, 1, 44100, 2);
    Run("oggenc --quiet -a Bob -t Two -o '" + m.ogg + "' '" + oggWav + "'");
    const auto flacWav = Sine(d, "flac-src.wav", 550, 1, 44100, 2);
    Run("flac --silent -f --tag=ARTIST=Cid --tag=TITLE=Three -o '" + m.flac + "' '" + flacWav +
        "'");
    Sine(d, "plain.wav", 330, 1, 22050, 1);
    Run("ffmpeg -nostdin -y -loglevel error -i '" + toneWav +
        "' -t 1 -c:a mp2 -b:a 192k -metadata artist=Dee -metadata title=Four '" + m.mp2 + "'");
    std::ofstream junk(m.corrupt, std::ios::binary);
    // A fixed seed gives the same junk bytes on every build.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i)
        junk.put(static_cast<char>(rng()));
    junk.close();
    std::ofstream(d + "/.done") << "made\n";
}

} // namespace

const Media& TestMedia() {
    static const Media media = Make();
    return media;
}

} // namespace kj::test
