/*
 * Checks the packet codec. Encode puts a header of kHeaderSize bytes in front of the payload.
 * Decode turns a packet back into a frame or refuses it. DecodeRequest, DecodeReply and
 * DecodeHello each accept only the frame types meant for one end. Each refusal case changes one
 * byte or the length of a valid packet, so each check in Decode is reached on its own.
 */
#include "platform/messages/WireFormat.h"

#include <gtest/gtest.h>

using namespace kj::wire;

TEST(WireFormat, FrameSurvivesEncodeAndDecode) {
    const std::vector<std::uint8_t> bytes = {'a', 'b', 0};
    const auto packet = Encode(FrameType::Send, 0x4A, -5, 100, bytes);
    // The packet is the header plus the three payload bytes, and the trailing zero byte is carried
    // as data rather than taken as an end.
    ASSERT_EQ(packet.size(), kHeaderSize + 3);
    const auto f = Decode(packet);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->type, FrameType::Send);
    EXPECT_EQ(f->message, 0x4Au);
    EXPECT_EQ(f->wParam, -5);
    EXPECT_EQ(f->lParam, 100);
    EXPECT_EQ(f->payload, bytes);
}

TEST(WireFormat, BrokenFramesAreRefused) {
    const auto good = Encode(FrameType::Reply, 0, 1, 0, std::vector<std::uint8_t>(10, 7));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> packet;
    };
    std::vector<Case> cases;
    // Twenty bytes fall short of the header, so kHeaderSize must be above 20.
    cases.push_back({"short header", {good.begin(), good.begin() + 20}});
    auto magic = good;
    magic[0] ^= 1;
    cases.push_back({"bad magic", magic});
    auto version = good;
    // Byte 4 is taken as the version, byte 6 as the frame type and bytes 12 to 14 as part of the
    // payload length, and these cases rely on that layout.
    version[4] = 9;
    cases.push_back({"bad version", version});
    auto type = good;
    type[6] = 0;
    cases.push_back({"type 0", type});
    type[6] = 7;
    cases.push_back({"unknown type", type});
    auto longer = good;
    longer.push_back(0);
    cases.push_back({"payload longer than its length", longer});
    cases.push_back({"payload shorter than its length", {good.begin(), good.end() - 1}});
    auto huge = good;
    huge[12] = 0xFF;
    huge[13] = 0xFF;
    huge[14] = 0xFF;
    cases.push_back({"length above the bound", huge});
    // A zero-filled packet one byte above kMaxFrame is refused on its size alone.
    cases.push_back({"oversized packet", std::vector<std::uint8_t>(kMaxFrame + 1, 0)});
    for (const auto& c : cases)
        EXPECT_FALSE(Decode(c.packet)) << c.what;
    // The unchanged packet still decodes, so each refusal above comes from the one change made.
    EXPECT_TRUE(Decode(good));
}

TEST(WireFormat, EachEndTakesOnlyItsFrameTypes) {
    struct Case {
        FrameType type;
        bool request, reply;
    };
    for (const Case c :
         {Case{FrameType::Hello, false, false}, Case{FrameType::Send, true, false},
          Case{FrameType::Post, true, false}, Case{FrameType::Reply, false, true},
          Case{FrameType::Subscribe, true, false}, Case{FrameType::Audio, false, false}}) {
        // Encode without a payload gives an empty one, and Hello and Audio frames are taken by
        // neither end.
        const auto packet = Encode(c.type, 0x400, 1, 2);
        EXPECT_EQ(DecodeRequest(packet).has_value(), c.request) << int(c.type);
        EXPECT_EQ(DecodeReply(packet).has_value(), c.reply) << int(c.type);
    }
}

TEST(WireFormat, HelloAnnouncesAHandleInTheWindowRange) {
    EXPECT_EQ(DecodeHello(Encode(FrameType::Hello, 0, 1, 0)), 1u);
    EXPECT_EQ(DecodeHello(Encode(FrameType::Hello, 0, 0xFFFFFFFF, 0)), 0xFFFFFFFFu);
    // The handle must be nonzero and fit in 32 bits: 0 and -1 are refused, and so is 0x100000000,
    // one above the largest accepted value 0xFFFFFFFF.
    for (const std::int64_t bad : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{0x100000000}})
        EXPECT_FALSE(DecodeHello(Encode(FrameType::Hello, 0, bad, 0))) << bad;
    EXPECT_FALSE(DecodeHello(Encode(FrameType::Reply, 0, 1, 0)));
}
