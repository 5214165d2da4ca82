// The shipped theme and font aliases, as the build made them.
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

QImage Picture(const char* name) {
    return QImage(QString::fromStdString(Env("KJ_BUILD_DIR") + "/assets/theme/pictures/" + name));
}

std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    ::pclose(pipe);
    return out;
}

TEST(Theme, PicturesLoad) {
    for (const char* name : {"background.jpg", "nptag.jpg", "tag.jpg", "slider.jpg"})
        EXPECT_FALSE(Picture(name).isNull()) << name;
}

// The band must reach past the colours sampled at 1920 x 1080 with the default settings:
// (pane width + 10) x 3 x 2, plus the pane-wide window painted from the band's far end.
TEST(Theme, ColourBandIsWideEnoughAndColourful) {
    const QImage band = Picture("colorbands.jpg");
    ASSERT_FALSE(band.isNull());
    const double pane = 0.33 * (0.7 * 1920 / 2);
    EXPECT_GE(band.width(), (pane + 10) * 3 * 2 + pane);
    EXPECT_GT(band.height(), 10);
    int hues[6] = {};
    for (int x = 0; x < band.width(); x += 8)
        ++hues[band.pixelColor(x, 10).hsvHue() / 60 % 6];
    for (int h : hues)
        EXPECT_GT(h, 0);
}

TEST(Theme, BubbleIsARingOnPureWhite) {
    const QImage bubble = Picture("bubble.bmp");
    ASSERT_EQ(bubble.size(), QSize(96, 95));
    EXPECT_EQ(bubble.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(bubble.pixel(95, 94), qRgb(255, 255, 255));
    EXPECT_EQ(bubble.pixel(48, 60), qRgb(255, 255, 255)); // inside the ring
    const QColor ring = bubble.pixelColor(48, 47 + 42);
    EXPECT_LT(ring.lightness(), 230);
    EXPECT_GT(ring.lightness(), 150);
    EXPECT_LT(std::abs(ring.red() - ring.blue()), 30); // grey
}

TEST(FontAliases, CenturyGothicIsUrwGothic) {
    const std::string conf = Env("KJ_SOURCE_DIR") + "/assets/theme/fonts.conf";
    const std::string family =
        Output("FONTCONFIG_FILE='" + conf + "' fc-match -f '%{family[0]}' 'Century Gothic'");
    EXPECT_EQ(family, "URW Gothic");
    EXPECT_EQ(
        Output("FONTCONFIG_FILE='" + conf + "' fc-match -f '%{family[0]}' 'Century Gothic:bold'"),
        "URW Gothic");
}

} // namespace
