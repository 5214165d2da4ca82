#pragma once
// The wire format of window messages between processes of one user.
//
// A "window" is a Unix-domain SOCK_SEQPACKET socket named after its class in the user's runtime
// folder (see RuntimeFolder.h). Every packet is one frame: a fixed 32-byte header followed by
// `length` payload bytes. Integers are little-endian (the only byte order these machines have).
//
//   offset size  field
//        0    4  magic    "KJWM" (0x4D574A4B)
//        4    2  version  1
//        6    2  type     FrameType below
//        8    4  message  the window message number (WM_USER, WM_COMMAND, ...); 0 when unused
//       12    4  length   payload bytes after the header, at most kMaxPayload; the packet is
//                         exactly kHeaderSize + length bytes long
//       16    8  wParam   signed 64-bit; in a Reply the result, in a Hello the window handle
//       24    8  lParam   signed 64-bit; for WM_COPYDATA the record's dwData
//
// A connection runs like this:
//   window -> client  Hello      wParam = window handle (HWND), payload = class name
//   client -> window  Send       a message that waits for its Reply (payload: WM_COPYDATA bytes)
//   window -> client  Reply      wParam = result; for WM_GETTEXT the payload is the title
//   client -> window  Post       a message with no reply
//   client -> window  Subscribe  the connection becomes an output-monitor stream: from then on
//                                the window sends only Audio frames and reads nothing more
//   window -> client  Audio      payload = 512 bytes of 11025 Hz stereo unsigned 8-bit sound
//
// Both ends check the other's uid (SO_PEERCRED) against their own. A frame that breaks any rule
// above (bad magic, version or type, a length that disagrees with the packet, a packet larger than
// kHeaderSize + kMaxPayload) closes that connection; the other connections carry on.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kj::wire {

inline constexpr std::uint32_t kMagic = 0x4D574A4B; // "KJWM" in memory order
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kMaxPayload = 65536;
inline constexpr std::size_t kMaxFrame = kHeaderSize + kMaxPayload;

enum class FrameType : std::uint16_t {
    Hello = 1,
    Send = 2,
    Post = 3,
    Reply = 4,
    Subscribe = 5,
    Audio = 6,
};

struct Frame {
    FrameType type = FrameType::Send;
    std::uint32_t message = 0;
    std::int64_t wParam = 0;
    std::int64_t lParam = 0;
    std::vector<std::uint8_t> payload;
};

// One packet for `frame`; the payload must not exceed kMaxPayload.
std::vector<std::uint8_t> Encode(FrameType type, std::uint32_t message, std::int64_t wParam,
                                 std::int64_t lParam, std::span<const std::uint8_t> payload = {});
inline std::vector<std::uint8_t> Encode(const Frame& f) {
    return Encode(f.type, f.message, f.wParam, f.lParam, f.payload);
}

// The frame in `packet`, or nothing when the packet breaks a rule of the format.
std::optional<Frame> Decode(std::span<const std::uint8_t> packet);

// What a window takes from a client: a Send, Post or Subscribe frame; nothing for any other
// packet, which closes that connection.
std::optional<Frame> DecodeRequest(std::span<const std::uint8_t> packet);

// What a client takes as the answer to its Send: a Reply frame, else nothing.
std::optional<Frame> DecodeReply(std::span<const std::uint8_t> packet);

// The window handle a Hello announces (1..0xFFFFFFFF), or nothing for any other packet.
std::optional<std::uint32_t> DecodeHello(std::span<const std::uint8_t> packet);

} // namespace kj::wire
