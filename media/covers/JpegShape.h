// What a JPEG picture's markers tell before it is decoded. A picture sent in several scans
// (progressive, or one component at a time) keeps the coefficients of the whole picture in memory
// while it decodes and goes over the picture once per scan, however small the box it is shown in:
// its size and its number of scans are what decoding it costs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kj::media {

struct JpegShape {
    bool progressive = false;
    int width = 0, height = 0; // of the largest frame header met
    int scans = 0;
};

// A picture in several scans with more pixels than this, or with more scans than that, is not
// decoded: about 100 MB of coefficients at worst, and the scans real encoders write (ten for a
// progressive picture, a few dozen at most).
constexpr std::int64_t kMaxMultiScanPixels = 4096 * 4096;
constexpr int kMaxScans = 64;

// The shape of the JPEG picture `bytes`; none when they are no JPEG picture. The markers are read
// up to the end of the picture or of the bytes, whichever comes first.
std::optional<JpegShape> ReadJpegShape(std::string_view bytes);

// Whether the picture is past the bounds above.
bool TooCostlyToDecode(const JpegShape& shape);

} // namespace kj::media
