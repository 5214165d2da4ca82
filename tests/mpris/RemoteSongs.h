#pragma once
// Songs for the remote-control tests, made by real encoders and taggers once per build in
// "test-media-remote" of the build folder, shared by the test processes that ctest runs side by
// side: long enough that none ends during a test.
#include <string>

namespace kj::test {

struct RemoteSongs {
    std::string folder;
    std::string tagged;    // 30 s MP3: Tone / Ann / First Album, a JPEG front cover embedded
    std::string cover;     // the JPEG embedded in `tagged`
    std::string beside;    // 30 s MP3 in a folder of its own: Two / Bob, cover.png beside it
    std::string besideArt; // that cover.png
    std::string plain;     // 30 s MP3 "plain.mp3" without tags or pictures
};

const RemoteSongs& Songs();

} // namespace kj::test
