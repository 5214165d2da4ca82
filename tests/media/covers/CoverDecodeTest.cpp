// How a cover's bytes become a picture: JPEG pictures too costly to decode are refused from their
// markers, and pictures of few colours are scaled in full colour. The JPEG pictures are made by
// Qt and rewritten by jpegtran (libjpeg-turbo-progs) with a scan script of their own.
#include "media/covers/CoverPictures.h"
#include "media/covers/JpegShape.h"
#include "tests/support/TagFiles.h"
#include "tests/support/TempTree.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kj;
using namespace kj::media;
using namespace kj::test;

namespace {

class JpegPictures : public testing::Test {
protected:
    void SetUp() override {
        QImage picture(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixelColor(x, y, QColor(4 * x, 5 * y, 128));
        ASSERT_TRUE(picture.save(QString::fromStdString(baseline), "JPG"));
    }

    // The baseline picture rewritten by jpegtran with `options`; empty when it failed.
    std::string Rewritten(const std::string& options) {
        const std::string out = dir.path("out.jpg");
        if (run("jpegtran " + options + " -outfile '" + out + "' '" + baseline + "'") != 0)
            return {};
        return readFile(out);
    }

    // A progressive picture in 96 scans (jpegtran writes at most 100): the DC coefficients, then
    // the luminance's coefficients one by one and the colours' four by four.
    std::string ManyScans() {
        std::string script = "0,1,2: 0 0 0 0;\n";
        for (int k = 1; k < 64; ++k)
            script += "0: " + std::to_string(k) + " " + std::to_string(k) + " 0 0;\n";
        for (int component = 1; component < 3; ++component)
            for (int k = 1; k < 64; k += 4)
                script += std::to_string(component) + ": " + std::to_string(k) + " " +
                          std::to_string(std::min(k + 3, 63)) + " 0 0;\n";
        writeFile(dir.path("scans.txt"), script);
        return Rewritten("-scans '" + dir.path("scans.txt") + "'");
    }

    TempTree dir;
    const std::string baseline = dir.path("baseline.jpg");
};

QByteArray Bytes(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

TEST_F(JpegPictures, ShapeTellsProgressionSizeAndScans) {
    const auto plain = ReadJpegShape(readFile(baseline));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->progressive);
    EXPECT_EQ(plain->width, 64);
    EXPECT_EQ(plain->height, 48);
    EXPECT_EQ(plain->scans, 1);

    const auto progressive = ReadJpegShape(Rewritten("-progressive"));
    ASSERT_TRUE(progressive);
    EXPECT_TRUE(progressive->progressive);
    EXPECT_GT(progressive->scans, 1);
    EXPECT_LE(progressive->scans, kMaxScans);
    EXPECT_FALSE(TooCostlyToDecode(*progressive));

    const auto many = ReadJpegShape(ManyScans());
    ASSERT_TRUE(many);
    EXPECT_EQ(many->scans, 96);
    EXPECT_TRUE(TooCostlyToDecode(*many));

    // Cut anywhere, the markers are read as far as they go.
    const std::string whole = ManyScans();
    for (std::size_t cut : {std::size_t(3), std::size_t(20), whole.size() / 2, whole.size() - 1})
        EXPECT_TRUE(ReadJpegShape(whole.substr(0, cut))) << cut;
    EXPECT_FALSE(ReadJpegShape("\x89PNG\r\n"));
    EXPECT_FALSE(ReadJpegShape(""));
}

// A progressive picture of 10,000 x 10,000 (inside the side limit) held every coefficient of the
// picture in memory (600 MB) for one box; one with 2,090 scans took a minute per decode. Both are
// refused from their markers; the usual kinds still decode.
TEST_F(JpegPictures, CostlyPicturesAreRefusedBeforeDecoding) {
    const QSize box(32, 24);
    EXPECT_EQ(DecodePicture(Bytes(readFile(baseline)), box).size(), box);
    const std::string progressive = Rewritten("-progressive");
    EXPECT_EQ(DecodePicture(Bytes(progressive), box).size(), box);

    EXPECT_TRUE(DecodePicture(Bytes(ManyScans()), box).isNull());

    std::string huge = progressive; // the same scans under a frame header of 10,000 x 10,000
    const std::size_t sof = huge.find("\xFF\xC2");
    ASSERT_NE(sof, std::string::npos);
    for (std::size_t at : {sof + 5, sof + 7})
        huge[at] = char(10000 >> 8), huge[at + 1] = char(10000 & 0xFF);
    const auto shape = ReadJpegShape(huge);
    ASSERT_TRUE(shape);
    EXPECT_EQ(QSize(shape->width, shape->height), QSize(10000, 10000));
    EXPECT_TRUE(DecodePicture(Bytes(huge), box).isNull());
}

// A 1-bit PNG scaled in its own format came out as a black-and-white dither; in full colour a
// fine checkerboard scaled down is grey.
TEST(DecodePicture, FewColoursAreScaledInFullColour) {
    QImage mono(64, 64, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < mono.height(); ++y)
        for (int x = 0; x < mono.width(); ++x)
            mono.setPixel(x, y, (x + y) % 2);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && mono.save(&buffer, "PNG"));
    ASSERT_EQ(png[24], 1) << "a 1-bit PNG";

    for (const QSize box : {QSize(16, 16), QSize(32, 32)}) {
        const QImage picture = DecodePicture(png, box);
        ASSERT_EQ(picture.size(), box);
        EXPECT_GE(picture.depth(), 32);
        const QColor centre = picture.pixelColor(box.width() / 2, box.height() / 2);
        for (int channel : {centre.red(), centre.green(), centre.blue()})
            EXPECT_NEAR(channel, 128, 40) << box.width();
    }
}

} // namespace
