/*
 * Turns frames into packets and back, writing each header field at its fixed offset; Decode checks
 * every rule of the format, and the request, reply and hello decoders then accept only the frame
 * types each end may receive.
 */
#include "platform/messages/WireFormat.h"

#include <bit>
#include <cstring>

// Put and Get copy native integers byte for byte, so the packet is little-endian only on such a
// host; on any other the build stops here.
static_assert(std::endian::native == std::endian::little, "the wire format is little-endian");

namespace kj::wire {

namespace {

// memcpy rather than a pointer cast, so a field can sit at any offset of the byte buffer without
// alignment or aliasing trouble.
template <typename T>
void Put(std::uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

template <typename T>
T Get(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// This range test holds only while the FrameType values run without gaps from Hello to Audio.
bool KnownType(std::uint16_t t) {
    return t >= static_cast<std::uint16_t>(FrameType::Hello) &&
           t <= static_cast<std::uint16_t>(FrameType::Audio);
}

} // namespace

std::vector<std::uint8_t> Encode(FrameType type, std::uint32_t message, std::int64_t wParam,
                                 std::int64_t lParam, std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> out(kHeaderSize + payload.size());
    Put<std::uint32_t>(&out[0], kMagic);
    Put<std::uint16_t>(&out[4], kVersion);
    Put<std::uint16_t>(&out[6], static_cast<std::uint16_t>(type));
    Put<std::uint32_t>(&out[8], message);
    Put<std::uint32_t>(&out[12], static_cast<std::uint32_t>(payload.size()));
    Put<std::int64_t>(&out[16], wParam);
    Put<std::int64_t>(&out[24], lParam);
    if (!payload.empty())
        std::memcpy(&out[kHeaderSize], payload.data(), payload.size());
    return out;
}

std::optional<Frame> Decode(std::span<const std::uint8_t> packet) {
    // The size bounds come first, so the header reads below never run past the end of the packet.
    if (packet.size() < kHeaderSize || packet.size() > kMaxFrame)
        return std::nullopt;
    const std::uint8_t* p = packet.data();
    if (Get<std::uint32_t>(p) != kMagic || Get<std::uint16_t>(p + 4) != kVersion)
        return std::nullopt;
    const auto type = Get<std::uint16_t>(p + 6);
    const auto length = Get<std::uint32_t>(p + 12);
    // The length field must match the packet exactly: a 37-byte packet must say 5.
    if (!KnownType(type) || length > kMaxPayload || kHeaderSize + length != packet.size())
        return std::nullopt;
    Frame f;
    f.type = static_cast<FrameType>(type);
    f.message = Get<std::uint32_t>(p + 8);
    f.wParam = Get<std::int64_t>(p + 16);
    f.lParam = Get<std::int64_t>(p + 24);
    f.payload.assign(p + kHeaderSize, p + packet.size());
    return f;
}

std::optional<Frame> DecodeRequest(std::span<const std::uint8_t> packet) {
    auto f = Decode(packet);
    if (f && f->type != FrameType::Send && f->type != FrameType::Post &&
        f->type != FrameType::Subscribe)
        return std::nullopt;
    return f;
}

std::optional<Frame> DecodeReply(std::span<const std::uint8_t> packet) {
    auto f = Decode(packet);
    if (f && f->type != FrameType::Reply)
        return std::nullopt;
    return f;
}

std::optional<std::uint32_t> DecodeHello(std::span<const std::uint8_t> packet) {
    const auto f = Decode(packet);
    // Zero would mean no window, and the handle must fit the 32-bit HWND, hence only 1..0xFFFFFFFF
    // passes.
    if (!f || f->type != FrameType::Hello || f->wParam <= 0 || f->wParam > 0xFFFFFFFF)
        return std::nullopt;
    return static_cast<std::uint32_t>(f->wParam);
}

} // namespace kj::wire
