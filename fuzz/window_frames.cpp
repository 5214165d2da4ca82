// The window's end of the message protocol: what the player makes of the packets a client sends.
// The input is a run of packets, each a 16-bit little-endian length and that many bytes, handed
// to one fresh player as one connection would: a packet the window refuses ends the connection.
#include "fuzz/FuzzSupport.h"
#include "platform/messages/WireFormat.h"
#include "player/Player.h"

namespace {

// Commands that start a song: the decoder's business, not the protocol's, and they would open
// whatever files the input names.
bool StartsPlayback(const kj::win::WindowMessage& m) {
    using namespace kj::player::msg;
    if (m.message != kj::win::WM_COMMAND)
        return false;
    const auto id = static_cast<long>(m.wParam);
    return id == kPlay || id == kPlayCurrent || id == kPrevious || id == kNext;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kj::fuzz::Scratch scratch;
    static kj::player::Playback playback({}); // no output device opened
    kj::player::Player player(playback, scratch.path(""));

    std::span<const std::uint8_t> rest(data, size);
    while (rest.size() >= 2) {
        const std::size_t length = std::min<std::size_t>(rest[0] | rest[1] << 8, rest.size() - 2);
        const auto packet = rest.subspan(2, length);
        rest = rest.subspan(2 + length);

        const auto frame = kj::wire::DecodeRequest(packet);
        if (!frame)
            break;
        FUZZ_CHECK(frame->payload.size() + kj::wire::kHeaderSize == packet.size());
        if (frame->type == kj::wire::FrameType::Subscribe)
            break; // the connection now only carries sound to the client
        kj::win::WindowMessage m;
        m.message = frame->message;
        m.wParam = static_cast<kj::win::WPARAM>(frame->wParam);
        m.lParam = static_cast<kj::win::LPARAM>(frame->lParam);
        m.data = frame->payload;
        m.posted = frame->type == kj::wire::FrameType::Post;
        if (!kj::player::Player::WellFormed(m))
            break; // the window closes the connection
        if (StartsPlayback(m))
            continue;
        player.handle(m);
    }
    // Whatever came in, the playlist holds only entries that its file can carry.
    const auto& playlist = player.playlist();
    for (std::size_t i = 0; i < playlist.size(); ++i) {
        const std::string& path = playlist.at(i).path;
        FUZZ_CHECK(!path.empty() &&
                   path.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
    }
    FUZZ_CHECK(playlist.empty() || playlist.current() < playlist.size());
    return 0;
}
