// The page's address, the code's modules and where the code goes on screens of every shape.
#include "jukebox/qrcode/QrCode.h"

#include "jukebox/web/PageAddress.h"

#include <gtest/gtest.h>
#include <string>

using namespace kj;

TEST(PageAddressTest, SettingThenFirstOutsideIPv4ElseNothing) {
    const QHostAddress lo("127.0.0.1"), lo6("::1"), six("fe80::1"), lan("192.168.1.20"),
        wifi("10.0.0.7");
    struct Case {
        std::uint16_t port;
        std::string url;
        QList<QHostAddress> addresses;
        std::string expected;
    } cases[] = {
        {8080, "", {lo, lo6, six, lan, wifi}, "http://192.168.1.20:8080/"},
        {8080, "", {wifi, lan}, "http://10.0.0.7:8080/"},
        {80, "", {lan}, "http://192.168.1.20:80/"},
        {8080, "http://jukebox.bar/", {lan}, "http://jukebox.bar/"},
        {8080, "http://127.0.0.1:8080/", {}, "http://127.0.0.1:8080/"},
        {8080, "", {lo, lo6, six}, ""}, // no outside IPv4 address: nothing to show
        {8080, "", {}, ""},
        {0, "http://jukebox.bar/", {lan}, ""}, // no page: no address, even a set one
        {0, "", {lan}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(web::PageAddressFor(c.port, c.url, c.addresses), c.expected)
            << c.port << " " << c.url << " " << c.addresses.size();
}

TEST(QrCodeTest, ModulesHaveTheFinderPatternsAndLongTextsGiveNoCode) {
    const qrcode::Modules m = qrcode::Encode("http://192.168.100.200:8080/");
    ASSERT_FALSE(m.empty());
    EXPECT_EQ((m.size - 17) % 4, 0) << "a QR code is 21, 25, 29... modules on a side";
    ASSERT_EQ(m.dark.size(), std::size_t(m.size * m.size));
    // The three finder patterns: a dark 7 x 7 ring, a light ring, a dark 3 x 3 middle.
    for (auto [x0, y0] : {std::pair{0, 0}, {m.size - 7, 0}, {0, m.size - 7}})
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
                const bool middle = x >= 2 && x <= 4 && y >= 2 && y <= 4;
                EXPECT_EQ(m.at(x0 + x, y0 + y), ring || middle) << x0 << "," << y0;
            }
    // The timing patterns between the finders: row and column 6 alternate, dark on even modules.
    for (int i = 8; i < m.size - 8; ++i) {
        EXPECT_EQ(m.at(i, 6), i % 2 == 0) << i;
        EXPECT_EQ(m.at(6, i), i % 2 == 0) << i;
    }
    EXPECT_TRUE(qrcode::Encode("").empty());
    EXPECT_TRUE(qrcode::Encode(std::string(5000, 'x')).empty());
}

TEST(QrCodeTest, PlaceKeepsTheCodeCrispInTheMarginBelowThePanes) {
    struct Screen {
        double w, h;
        int modules;
    } screens[] = {{1024, 768, 37},  {1920, 1080, 37}, {800, 600, 33},
                   {1280, 1024, 41}, {3840, 2160, 57}, {1366, 768, 37}};
    for (const Screen& s : screens) {
        const Layout layout = ComputeLayout(s.w, s.h, 20);
        const qrcode::CodePlace p = qrcode::PlaceCode(layout, s.modules);
        SCOPED_TRACE(std::to_string(int(s.w)) + "x" + std::to_string(int(s.h)));
        ASSERT_GT(p.modulePixels, 0);
        const double margin = s.w - layout.bigBorder.right();
        // The largest whole module that fits: one more pixel would not.
        EXPECT_GT((p.modulePixels + 1) * s.modules, margin - 4);
        EXPECT_EQ(p.code.width, p.modulePixels * s.modules);
        EXPECT_EQ(p.code.height, p.code.width);
        for (double v : {p.code.left, p.code.top, p.text.left, p.text.top, p.text.width})
            EXPECT_EQ(v, double(long(v))) << "whole pixels";
        // Right of the cards, inside the screen, the address under the code.
        EXPECT_GE(p.code.left, layout.bigBorder.right());
        EXPECT_LE(p.code.right(), s.w);
        EXPECT_GE(p.text.left, layout.bigBorder.right());
        EXPECT_LE(p.text.right(), s.w);
        EXPECT_GE(p.text.top, p.code.bottom());
        EXPECT_LE(p.text.bottom(), s.h);
        EXPECT_GT(p.text.height, 0);
        // The panes end above it and keep most of their height.
        EXPECT_LT(p.paneBottom, p.code.top);
        EXPECT_GT(p.paneBottom - layout.picRight.top, 0.5 * layout.picRight.height);
    }
    // A margin narrower than the code's modules: no code.
    EXPECT_EQ(qrcode::PlaceCode(ComputeLayout(200, 150, 5), 37).modulePixels, 0);
    EXPECT_EQ(qrcode::PlaceCode(ComputeLayout(1024, 768, 20), 0).modulePixels, 0);
}
