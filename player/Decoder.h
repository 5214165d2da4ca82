#pragma once
// One song file decoded with FFmpeg into interleaved signed 16-bit stereo at a fixed rate.
#include "player/FfmpegHandles.h"
#include "player/StreamInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kj::player {

class Decoder {
public:
    // Opens `path` for decoding at `outRate`; nullptr (reason in `error`) when the file cannot be
    // read or has no decodable audio.
    static std::unique_ptr<Decoder> Open(const std::string& path, int outRate,
                                         std::string* error = nullptr);
    ~Decoder();

    const StreamInfo& info() const { return info_; }

    // Fills up to `frames` stereo frames; fewer only at the end of the song.
    int read(std::int16_t* out, int frames);

private:
    Decoder() = default;
    bool decodeMore();
    bool convert(AVFrame* frame);

    FormatPtr format_;
    CodecPtr codec_;
    SwrPtr swr_;
    FramePtr frame_;
    PacketPtr packet_;
    int stream_ = -1;
    int outRate_ = 44100;
    int swrInRate_ = 0, swrInFormat_ = -1;
    std::uint64_t swrInLayout_ = 0;
    int swrInChannels_ = 0;
    bool inputDone_ = false;
    bool drained_ = false;
    int errors_ = 0;
    std::vector<std::int16_t> pending_; // decoded samples not yet read
    std::size_t pendingAt_ = 0;
    StreamInfo info_;
};

// The decodable file extensions, upper case, in a fixed order ("MP3", "MP2", "WAV", ...).
std::vector<std::string> DecodableExtensions();

} // namespace kj::player
