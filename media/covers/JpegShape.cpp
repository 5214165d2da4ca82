#include "media/covers/JpegShape.h"

#include <algorithm>
#include <cstring>

namespace kj::media {
namespace {

unsigned At(std::string_view b, std::size_t i) {
    return static_cast<unsigned char>(b[i]);
}

unsigned BigEndian16(std::string_view b, std::size_t i) {
    return (At(b, i) << 8) | At(b, i + 1);
}

bool IsFrameHeader(unsigned marker) { // SOF0..SOF15 but DHT, JPG and DAC
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool HasNoLength(unsigned marker) { // TEM, RST0..7, SOI
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

// The position of the marker that ends the entropy-coded data starting at `at`: the first 0xFF
// that is neither a stuffed 0xFF 0x00 nor a restart marker.
std::size_t EndOfScanData(std::string_view b, std::size_t at) {
    while (at + 1 < b.size()) {
        const void* ff = std::memchr(b.data() + at, 0xFF, b.size() - at);
        if (!ff)
            return b.size();
        at = std::size_t(static_cast<const char*>(ff) - b.data());
        if (at + 1 >= b.size())
            return b.size();
        const unsigned next = At(b, at + 1);
        if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7))
            return at;
        at += 2;
    }
    return b.size();
}

} // namespace

std::optional<JpegShape> ReadJpegShape(std::string_view b) {
    if (b.size() < 3 || At(b, 0) != 0xFF || At(b, 1) != 0xD8)
        return std::nullopt;
    JpegShape shape;
    std::size_t at = 2;
    while (at < b.size()) {
        if (At(b, at) != 0xFF) { // bytes between segments: the decoder skips them as well
            ++at;
            continue;
        }
        while (at < b.size() && At(b, at) == 0xFF) // fill bytes
            ++at;
        if (at >= b.size())
            break;
        const unsigned marker = At(b, at++);
        if (marker == 0xD9) // end of the picture
            break;
        if (marker == 0x00 || HasNoLength(marker))
            continue;
        if (at + 2 > b.size())
            break;
        const std::size_t length = BigEndian16(b, at);
        if (IsFrameHeader(marker) && at + 7 <= b.size()) {
            shape.progressive |=
                marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            shape.height = std::max<int>(shape.height, int(BigEndian16(b, at + 3)));
            shape.width = std::max<int>(shape.width, int(BigEndian16(b, at + 5)));
        }
        at += std::max<std::size_t>(length, 2);
        if (marker == 0xDA) {
            ++shape.scans;
            at = EndOfScanData(b, std::min(at, b.size()));
        }
    }
    return shape;
}

bool TooCostlyToDecode(const JpegShape& shape) {
    if (!shape.progressive && shape.scans <= 1)
        return false;
    return std::int64_t(shape.width) * shape.height > kMaxMultiScanPixels ||
           shape.scans > kMaxScans;
}

} // namespace kj::media
