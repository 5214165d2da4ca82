// A Japanese or Chinese title on a song card draws its glyphs (the fonts' fallback and the
// package's font), not blank or the empty boxes of missing glyphs.
#include "jukebox/core/elements/Label.h"

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

class CjkTitle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // As the program does: its alias file over the machine's configuration.
        const std::string conf =
            std::string(std::getenv("KJ_SOURCE_DIR")) + "/assets/theme/fonts.conf";
        ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        static int argc = 1;
        static char name[] = "cjk_title_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    static void TearDownTestSuite() { app_.reset(); }

    // The caption drawn as a song card's title draws it, black on white.
    QImage Card(const QString& caption) {
        kj::Label label(&window_, "lblSong");
        label.setRect({0, 0, 400, 60});
        label.setFontName("Century Gothic");
        label.setFontSize(16.2);
        label.setForeColor(0x000000);
        label.setCentred(true);
        label.setCaption(caption);
        QImage image(label.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        label.render(&image);
        return image;
    }
    static int Ink(const QImage& image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return dark;
    }
    static int Differing(const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        return n;
    }

    static std::unique_ptr<QApplication> app_;
    QWidget window_;
};
std::unique_ptr<QApplication> CjkTitle::app_;

TEST_F(CjkTitle, JapaneseAndChineseTitlesDrawTheirGlyphs) {
    // Characters without a glyph draw as equal boxes, so two different characters drawing the
    // same picture are missing; a private-use character stands for a missing one.
    const QImage missing = Card(QString(QChar(0xE000)));
    for (const char* pair : {"夜|駆", "歌|曲", "の|ア"}) {
        const QStringList two = QString::fromUtf8(pair).split('|');
        const QImage a = Card(two[0]), b = Card(two[1]);
        EXPECT_GT(Ink(a), 20) << pair;
        EXPECT_GT(Differing(a, b), 20) << pair;
        EXPECT_GT(Differing(a, missing), 20) << pair;
    }
    const QImage title = Card(QString::fromUtf8("夜に駆ける 中文歌曲"));
    EXPECT_GT(Ink(title), 200);
}

} // namespace
