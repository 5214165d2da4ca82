#include "media/tags/ChapterNesting.h"

#include <cstdint>
#include <string>

namespace kj::tags {
namespace {

constexpr std::size_t kFrameHeader = 10;

unsigned char At(std::string_view data, std::size_t i) {
    return static_cast<unsigned char>(data[i]);
}

std::uint32_t BigEndian(std::string_view data, std::size_t at) {
    return (std::uint32_t(At(data, at)) << 24) | (std::uint32_t(At(data, at + 1)) << 16) |
           (std::uint32_t(At(data, at + 2)) << 8) | At(data, at + 3);
}

// A synchsafe number; one with a high bit set is read as a plain one, as TagLib does for the
// taggers that write it so.
std::uint32_t Synchsafe(std::string_view data, std::size_t at) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (At(data, at + i) & 0x80)
            return BigEndian(data, at);
        sum = (sum << 7) | At(data, at + i);
    }
    return sum;
}

// The bytes with the unsynchronisation undone: every 0x00 after a 0xFF dropped.
std::string Resynchronised(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i)
        if (!(i > 0 && At(data, i) == 0 && At(data, i - 1) == 0xFF))
            out += data[i];
    return out;
}

bool IsFrameIdAt(std::string_view data, std::uint64_t at) {
    if (at + 4 > data.size())
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = data[std::size_t(at) + i];
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

bool IsChapterId(std::string_view id) {
    return id == "CHAP" || id == "CTOC";
}

// The size of the frame that starts `frame` (which runs on to the end of the tag), read as TagLib
// reads it: ID3v2.4 sizes are synchsafe, except where that size leads to no frame and the plain
// reading does (some taggers write 2.4 tags with 2.3 sizes).
std::uint64_t FrameSize(std::string_view frame, int version) {
    if (version == 3)
        return BigEndian(frame, 4);
    const std::uint64_t size = Synchsafe(frame, 4);
    if (size > 127 && !IsFrameIdAt(frame, kFrameHeader + size)) {
        const std::uint64_t plain = BigEndian(frame, 4);
        if (IsFrameIdAt(frame, kFrameHeader + plain))
            return plain;
    }
    return size;
}

struct Flags {
    bool compressed, unsynchronised;
};

Flags FrameFlags(std::string_view header, int version) {
    const unsigned char f = At(header, 9);
    if (version == 3)
        return {(f & 0x80) != 0, false};
    return {(f & 0x08) != 0, (f & 0x02) != 0};
}

// Whether the contents `inner` of a chapter frame hold too many chapter frames, or one whose own
// contents would be unpacked again before being read (compressed, or unsynchronised once more):
// there the bytes seen here are not the bytes TagLib reads. Counting every chapter id in the
// bytes bounds the nesting whatever the frames' sizes say; unsynchronisation never makes or
// breaks such an id.
bool HoldsTooMany(std::string_view inner, int version, bool tagUnsynchronised) {
    int count = 0;
    for (std::size_t at = 0; at + 4 <= inner.size(); ++at) {
        if (!IsChapterId(inner.substr(at, 4)))
            continue;
        if (++count > kMaxNestedChapters || tagUnsynchronised)
            return true;
        if (at + kFrameHeader <= inner.size()) {
            const Flags flags = FrameFlags(inner.substr(at, kFrameHeader), version);
            if (flags.compressed || flags.unsynchronised)
                return true;
        }
    }
    return false;
}

} // namespace

bool ChaptersTooDeep(std::string_view header, std::string_view body) {
    if (header.size() < kFrameHeader || header.substr(0, 3) != "ID3")
        return false;
    const int version = At(header, 3) > 4 ? 4 : At(header, 3);
    if (version < 3)
        return false; // ID3v2.2 has no chapter frames
    const unsigned char tagFlags = At(header, 5);
    const bool unsynchronised = tagFlags & 0x80;

    std::string decoded;
    std::string_view data = body;
    if (version == 3 && unsynchronised) // 2.3 undoes it for the whole tag, 2.4 frame by frame
        data = decoded = Resynchronised(body);

    // The frames are walked as TagLib walks them, but on to the end of the data: walking past
    // where TagLib would stop finds more frames, never fewer.
    std::uint64_t at = 0;
    if ((tagFlags & 0x40) && data.size() >= 4) { // an extended header
        const std::uint64_t size = Synchsafe(data, 0);
        if (size <= data.size())
            at = size;
    }
    while (at + kFrameHeader <= data.size() && data[std::size_t(at)] != 0) { // 0: padding
        const std::string_view frame = data.substr(std::size_t(at));
        const std::uint64_t size = FrameSize(frame, version);
        if (size == 0 || size > frame.size())
            break;
        if (IsChapterId(frame.substr(0, 4))) {
            const Flags flags = FrameFlags(frame, version);
            if (flags.compressed)
                return true; // its contents cannot be seen without unpacking them
            std::string_view inner = frame.substr(kFrameHeader, std::size_t(size));
            std::string innerDecoded;
            if (version == 4 && (unsynchronised || flags.unsynchronised))
                inner = innerDecoded = Resynchronised(inner);
            if (HoldsTooMany(inner, version, version == 4 && unsynchronised))
                return true;
        }
        at += kFrameHeader + size;
    }
    return false;
}

} // namespace kj::tags
