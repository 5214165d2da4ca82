/*
 * Tests the conversion between Windows-1252 bytes and QString in both directions. Named pairs
 * convert both ways, all 256 bytes round-trip, and characters outside the code page become "?".
 */
#include "media/id3/Windows1252.h"

#include <gtest/gtest.h>

using namespace kj::id3;

namespace {

TEST(Windows1252, ShowsTheCodePagesCharacters) {
    const std::pair<std::string, QString> cases[] = {
        {"Caf\xE9", u"Café"_qs},
        {"\xDC"
         "ber",
         u"Über"_qs},
        {"M\xFCller", u"Müller"_qs},
        {"\x80"
         "5",
         u"€5"_qs},
        {"\x93quoted\x94", u"“quoted”"_qs},
        {"\x96\x97\x85\x99", u"–—…™"_qs},
        {"\x8A\x9A\x8E\x9E\x9F", u"ŠšŽžŸ"_qs},
        {"\xA0\xFF", u"\u00A0ÿ"_qs},
        {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"_qs}, // unassigned
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(fromWindows1252(bytes), text) << bytes;
        EXPECT_EQ(toWindows1252(text), bytes) << text.toStdString();
    }
}

TEST(Windows1252, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(char(b));
    const QString text = fromWindows1252(all);
    // A size of 256 shows that each byte becomes exactly one UTF-16 unit, the unassigned bytes
    // included.
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(toWindows1252(text), all);
}

TEST(Windows1252, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(toWindows1252(u"a✓b"_qs), "a?b");
    EXPECT_EQ(toWindows1252(u"Ω"_qs), "?");
    EXPECT_EQ(toWindows1252(QString::fromUtf8("x\U0001F3B5y")), "x?y"); // one per character
}

} // namespace
