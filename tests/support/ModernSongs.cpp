/*
 * Creates test media on disk by shelling out to outside tools: makeSong encodes half a second of
 * tone with ffmpeg, choosing the codec from the extension, then optionally runs the repository's
 * tagging script on the file. makePicture writes a solid-colour image through Qt, and haveEncoders
 * checks that the tools are present.
 */
#include "tests/support/ModernSongs.h"

#include "tests/support/TagFiles.h"

#include <QImage>
#include <cstdlib>
#include <filesystem>

namespace kj::test {

std::string makeSong(const std::string& path, const std::string& ffmpegArgs,
                     const std::string& taggerArgs) {
    // The extension is whatever follows the last dot; anything not matched below, including an
    // upper-case MP3, falls through to wavpack.
    const std::string extension = path.substr(path.rfind('.') + 1);
    const std::string codec = extension == "mp3"    ? "libmp3lame -b:a 64k"
                              : extension == "flac" ? "flac"
                              : extension == "ogg"  ? "libvorbis"
                              : extension == "opus" ? "libopus"
                              : extension == "m4a"  ? "aac"
                                                    : "wavpack";
    // The path is single-quoted for the shell; any tool failure makes the result empty.
    if (run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=0.5 " + ffmpegArgs +
            " -ar 48000 -c:a " + codec + " '" + path + "'") != 0)
        return {};
    if (!taggerArgs.empty()) {
        const std::string tagger =
            std::string(std::getenv("KJ_SOURCE_DIR")) + "/scripts/tag-song.py";
        if (run("/usr/bin/python3 '" + tagger + "' '" + path + "' " + taggerArgs) != 0)
            return {};
    }
    return path;
}

std::string makePicture(const std::string& path, QColor colour, int w, int h) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(colour);
    // QImage::save picks the format from the path's extension; an empty string signals failure.
    return picture.save(QString::fromStdString(path)) ? path : std::string();
}

bool haveEncoders() {
    return run("command -v ffmpeg >/dev/null && /usr/bin/python3 -c 'import mutagen'") == 0;
}

} // namespace kj::test
