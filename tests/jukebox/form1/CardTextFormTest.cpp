// A caption too long for its card, on the real window offscreen: it never shows outside its
// label, and with "ElideText" it ends in "…".
#include "jukebox/Form1.h"
#include "tests/support/OffscreenApp.h"

#include <QApplication>
#include <QFontMetricsF>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kj;

namespace {

// One offscreen application and one root folder serve the suite. Each test gets a subfolder named
// after it, and the whole root is removed at teardown.
class CardTextFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("kj-cardtext-" + std::to_string(::getpid()));
        fs::create_directories(root_);
        app_ = kj::test::OffscreenApp(root_, "card_text_form_test");
    }
    static void TearDownTestSuite() {
        app_.reset();
        fs::remove_all(root_);
    }
    // The INI file is written before Form1 is built so the form reads it. Showing and processing
    // events lets layout settle before any grab.
    std::unique_ptr<Form1> Make(const std::string& ini) {
        folder_ = root_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder_);
        std::ofstream(folder_ / "jukebox.ini") << ini;
        auto form = std::make_unique<Form1>(Form1Options{folder_, folder_, false});
        form->show();
        QApplication::processEvents();
        return form;
    }

    static std::unique_ptr<QApplication> app_;
    static fs::path root_;
    fs::path folder_;
};
std::unique_ptr<QApplication> CardTextFormTest::app_;
fs::path CardTextFormTest::root_;

// 120 characters, with and without places to break.
const QString kLongWords = QString("Wandering ").repeated(12);
// With no spaces, word wrap has nowhere to break this caption.
const QString kOneWord = QString("W").repeated(120);

TEST_F(CardTextFormTest, LongCaptionsStayInsideTheirLabels) {
    for (const bool elide : {false, true}) {
        const auto form = Make(elide ? "[Kestrivane]\nElideText=1\n" : "");
        Screen& s = form->View();
        for (Label* l : {&s.lblSong[0], &s.lblArtist[5], &s.SongNP})
            l->setCaption("x");
        const QImage before = form->grab().toImage();
        s.lblSong[0].setCaption(kLongWords);
        s.lblArtist[5].setCaption(kOneWord);
        s.SongNP.setCaption(kOneWord);
        QApplication::processEvents();
        const QImage after = form->grab().toImage();
        const QRegion labels =
            QRegion(s.lblSong[0].geometry()) + s.lblArtist[5].geometry() + s.SongNP.geometry();
        // Counts pixels outside the union of the three label rects that changed between the two
        // grabs.
        int outside = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                outside +=
                    !labels.contains(QPoint(x, y)) && after.pixel(x, y) != before.pixel(x, y);
        EXPECT_EQ(outside, 0) << "elide " << elide;
        // Whatever shows, the caption is kept whole for whoever reads it back.
        EXPECT_EQ(s.lblSong[0].caption(), kLongWords);
        for (Label* l : {&s.lblSong[0], &s.lblArtist[5], &s.SongNP}) {
            const QString shown = l->text();
            // Without ElideText the whole caption shows and wraps. With it, the shown text ends in
            // the ellipsis U+2026, does not wrap, and fits the label's width.
            if (!elide) {
                EXPECT_EQ(shown, l->caption());
                EXPECT_TRUE(l->wordWrap());
                continue;
            }
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_FALSE(l->wordWrap());
            EXPECT_LE(QFontMetricsF(l->font()).horizontalAdvance(shown), l->width());
        }
        // A caption that fits is shown as it is.
        s.lblSong[0].setCaption("Short");
        EXPECT_EQ(s.lblSong[0].text(), "Short");
    }
}

} // namespace
