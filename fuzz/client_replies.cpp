// The client's end of the message protocol: the window's greeting and its replies, as the
// jukebox and the output monitor take them.
#include "fuzz/FuzzSupport.h"
#include "platform/messages/WireFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> packet(data, size);

    if (const auto handle = kj::wire::DecodeHello(packet))
        FUZZ_CHECK(*handle != 0);
    const auto frame = kj::wire::Decode(packet);
    const auto reply = kj::wire::DecodeReply(packet);
    FUZZ_CHECK(reply.has_value() == (frame && frame->type == kj::wire::FrameType::Reply));
    if (!frame)
        return 0;
    FUZZ_CHECK(frame->payload.size() <= kj::wire::kMaxPayload);
    // A decoded frame encodes back to the very packet.
    FUZZ_CHECK(kj::wire::Encode(*frame) == std::vector<std::uint8_t>(packet.begin(), packet.end()));
    return 0;
}
