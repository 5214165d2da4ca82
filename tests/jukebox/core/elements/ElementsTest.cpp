/*
 * Tests the drawing elements under one QApplication shared by the suite. Pane draws onto a surface
 * that pixel reads back in the pane's inner coordinates. Pane's deferred erase, its transparent
 * copy and its picture kept across resizing are checked too. So are Image and Label sizing, Label
 * clicks, and whether the counts label fits the layout computed for common screen sizes.
 * TextField's handling of NUL and the Timer's interval floor close the file. Every element is
 * parented to the fixture's window, which is created anew for each test.
 */
#include "jukebox/core/elements/Image.h"
#include "jukebox/core/elements/Label.h"
#include "jukebox/core/elements/Pane.h"
#include "jukebox/core/elements/TextField.h"
#include "jukebox/core/elements/Timer.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace kj;

namespace {

// The QApplication is made once per suite because Qt allows one per process and widgets need it to
// exist. argc and argv are static because QApplication keeps referring to them while it lives.
class Elements : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "elements_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    static void TearDownTestSuite() { app_.reset(); }
    static std::unique_ptr<QApplication> app_;
    QWidget window_;
};
std::unique_ptr<QApplication> Elements::app_;

// ColorValue holds red in the low byte and blue in the high byte: QColor(0, 0, 255) reads back as
// 0xFF0000, and QColor(1, 2, 3) as 0x030201.
constexpr ColorValue kGreen = 0x00FF00, kBlue = 0xFF0000;

TEST_F(Elements, PaneDrawsOntoItsSurface) {
    Pane pane(&window_, "pane");
    // A 104 by 84 rect with a 2-pixel border leaves a 100 by 80 drawing area, since the border
    // takes 2 pixels on each side.
    pane.setRect({10, 20, 104, 84});
    pane.setBorderWidth(2);
    EXPECT_EQ(pane.scaleWidth(), 100);
    EXPECT_EQ(pane.scaleHeight(), 80);

    pane.setBackColor(kBlue);
    EXPECT_EQ(pane.pixel(50, 50), kBlue);
    // Box corners are inclusive, and only the outline is drawn.
    pane.box(10, 10, 20, 15, kRed);
    EXPECT_EQ(pane.pixel(10, 10), kRed);
    EXPECT_EQ(pane.pixel(20, 15), kRed);  // both corners belong to the box
    EXPECT_EQ(pane.pixel(15, 12), kBlue); // an outline only
    // The filled box includes its end corner (32, 32) and stops there.
    pane.filledBox(30, 30, 32, 32, kGreen);
    EXPECT_EQ(pane.pixel(32, 32), kGreen);
    EXPECT_EQ(pane.pixel(33, 33), kBlue);
    // Line leaves the current point at its end (40, 60), which lineTo then starts from.
    pane.line(0, 60, 40, 60, kRed);
    EXPECT_EQ(pane.pixel(20, 60), kRed);
    EXPECT_EQ(pane.currentX(), 40);
    pane.lineTo(40, 70, kGreen);
    EXPECT_EQ(pane.pixel(40, 65), kGreen);
    pane.circle(70, 40, 10, kWhite);
    EXPECT_EQ(pane.pixel(80, 40), kWhite);
    EXPECT_EQ(pane.pixel(70, 40), kBlue);
    // Coordinates outside the 100 by 80 area, such as -1 or 100, give nullopt rather than a
    // colour.
    EXPECT_EQ(pane.pixel(-1, 0), std::nullopt);
    EXPECT_EQ(pane.pixel(100, 0), std::nullopt);

    // Clear fills with the back colour and returns the current point to (0, 0).
    pane.clear();
    EXPECT_EQ(pane.pixel(10, 10), kBlue);
    EXPECT_EQ(pane.currentX(), 0);
    EXPECT_EQ(pane.currentY(), 0);
}

// An erase is done when the surface is next used; only a caller that sets every pixel it left
// is spared it.
TEST_F(Elements, PaneErasesWhatADrawingOverItLeaves) {
    Pane pane(&window_, "pane");
    pane.setRect({0, 0, 40, 30});
    pane.setBackColor(kBlue);
    pane.filledBox(0, 0, 39, 29, kRed);
    // The area is a QRect of x, y, width and height, so {0, 0, 10, 10} covers pixels 0 to 9 in
    // each direction.
    auto setAll = [](QImage& surface, const QRect& area, ColorValue colour) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                surface.setPixel(x, y, ToQColor(colour).rgb());
    };

    pane.clear();
    // Covering only part of the surface still lets the waiting erase run on the rest, so (20, 20)
    // shows the back colour instead of the earlier red.
    setAll(pane.pixelsToCover({0, 0, 10, 10}), {0, 0, 10, 10}, kGreen);
    EXPECT_EQ(pane.pixel(5, 5), kGreen);
    EXPECT_EQ(pane.pixel(20, 20), kBlue); // erased, not red

    pane.setBackColor(kBlack);
    // Both colour changes leave an erase waiting, but only the last colour is applied when the
    // surface is used.
    pane.setBackColor(kWhite); // two erases waiting: the last colour holds
    EXPECT_EQ(pane.pixel(5, 5), kWhite);

    pane.clear();
    // A request covering the whole 40 by 30 surface spares the erase, so every pixel keeps the
    // caller's green.
    setAll(pane.pixelsToCover({0, 0, 40, 30}), {0, 0, 40, 30}, kGreen);
    EXPECT_EQ(pane.pixel(0, 0), kGreen);
    EXPECT_EQ(pane.pixel(39, 29), kGreen);
}

TEST_F(Elements, TransparentCopyLeavesOutTheKeyColour) {
    // White is the colour left out of the copy, so only the grey top row reaches the pane.
    QImage ring(20, 20, QImage::Format_RGB32);
    ring.fill(Qt::white);
    for (int i = 0; i < 20; ++i)
        ring.setPixelColor(i, 0, QColor(180, 180, 180));
    Pane pane(&window_, "pane");
    pane.setRect({0, 0, 40, 40});
    pane.setBackColor(kBlack);
    pane.paintTransparent(ring, QRectF(0, 0, 20, 20), QRectF(0, 0, 40, 40));
    // 0xB4B4B4 is 180 in each channel. Drawing the 20-pixel source over 40 pixels doubles it, so
    // source row 0 fills rows 0 and 1.
    EXPECT_EQ(pane.pixel(5, 0), 0xB4B4B4u);
    EXPECT_EQ(pane.pixel(5, 1), 0xB4B4B4u); // scaled up twice
    EXPECT_EQ(pane.pixel(20, 20), kBlack);
}

// The volume slider's pane shrinks and grows with the volume; what was painted once stays.
TEST_F(Elements, PaneKeepsItsPictureWhenShrunkAndGrownAgain) {
    Pane pane(&window_, "slider");
    pane.setRect({0, 0, 10, 100});
    QImage picture(10, 100, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    pane.paintPicture(picture, 0, 0, 10, 100);
    // Shrinking the rect to the bottom 10 pixels and growing it back keeps the painted blue, read
    // as 0xFF0000.
    pane.setRect({0, 90, 10, 10});
    pane.setRect({0, 0, 10, 100});
    EXPECT_EQ(pane.pixel(5, 95), 0xFF0000u);
}

TEST_F(Elements, AutoSizedPaneTakesItsPicturesSize) {
    Pane pane(&window_, "bub");
    pane.setAutoSize(true);
    QImage picture(96, 95, QImage::Format_RGB32);
    picture.fill(QColor(1, 2, 3));
    pane.setPicture(picture);
    EXPECT_EQ(pane.width(), 96);
    EXPECT_EQ(pane.height(), 95);
    EXPECT_EQ(pane.pixel(95, 94), 0x030201u);
}

TEST_F(Elements, ImageSizesToItsPictureUnlessStretched) {
    // The third argument is stretching. The natural image takes its picture's 40 by 30, and the
    // stretched one keeps its 300 width. Both share a picture key for the same picture, and an
    // image without a picture has key 0.
    Image natural(&window_, "albumss", false), stretched(&window_, "fg", true);
    stretched.setRect({0, 0, 300, 10});
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    natural.setPicture(picture);
    stretched.setPicture(picture);
    EXPECT_EQ(natural.width(), 40);
    EXPECT_EQ(natural.height(), 30);
    EXPECT_EQ(stretched.width(), 300);
    EXPECT_EQ(natural.pictureKey(), stretched.pictureKey());
    EXPECT_EQ(Image(&window_, "empty", true).pictureKey(), 0);
}

TEST_F(Elements, LabelShowsPlainTextAndReportsClicks) {
    Label label(&window_, "lblSong0");
    label.setRect({0, 0, 200, 30});
    // The caption is shown as plain text, so its markup is kept literally and not rendered.
    label.setCaption("<b>Song</b>");
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.caption(), "<b>Song</b>");
    int clicks = 0;
    QObject::connect(&label, &Label::clicked, [&] { ++clicks; });
    // A click needs both press and release inside the label. A release at x = 500, past its 200
    // width, counts nothing.
    const QPointF inside(10, 10), outside(500, 10);
    QMouseEvent press(QEvent::MouseButtonPress, inside, inside, Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, inside, inside, Qt::LeftButton, {}, {});
    QApplication::sendEvent(&label, &press);
    QApplication::sendEvent(&label, &release);
    EXPECT_EQ(clicks, 1);
    QMouseEvent away(QEvent::MouseButtonRelease, outside, outside, Qt::LeftButton, {}, {});
    QApplication::sendEvent(&label, &press);
    QApplication::sendEvent(&label, &away);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Elements, AutoSizedLabelFitsItsText) {
    Label label(&window_, "trasher");
    label.setAutoSize(true);
    label.setFontSize(10);
    label.setCaption("The Song Title Via Id3V Tag");
    // With auto size, height follows the font: 20 points must give more than 1.5 times the
    // 10-point height.
    const double small = label.height();
    label.setFontSize(20);
    EXPECT_GT(label.height(), small * 1.5);
    label.setBold(true);
    EXPECT_GT(label.width(), 100);
}

// The venue's counts at the screen sizes the layout is made for: in the status font, made
// smaller where it must be, one whole line between the playing time and the status line,
// above the cards.
TEST_F(Elements, CountsFitWholeUnderTheStatusLineAtEveryScreenSize) {
    const QSize sizes[] = {{800, 600},   {1024, 768},  {1280, 1024}, {1366, 768},
                           {1920, 1080}, {2560, 1440}, {3840, 2160}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const double w = size.width(), h = size.height();
        // The card font's bold line height at this screen size feeds ComputeLayout, just as the
        // window measures it.
        Label line(&window_, "trasher"); // the card text's line height, as the window measures it
        line.setAutoSize(true);
        line.setFontSize(CardFontPoints(w, h));
        line.setBold(true);
        line.setCaption("The Song Title Via Id3V Tag");
        const Layout L = ComputeLayout(w, h, line.height());
        Label time(&window_, "lblStatus");
        time.setRect(L.status);
        time.setFontSize(L.statusFont);
        const QFontMetricsF statusMetrics(time.font());
        // The second status area must hold "No sound output" whole in the status font.
        EXPECT_LE(statusMetrics.horizontalAdvance("No sound output"), L.status2.width);
        Label counts(&window_, "lblCounts");
        // The counts rect starts one status line spacing below the status area, so the playing
        // time keeps a whole line above it.
        counts.setRect(CountsRect(L.status, statusMetrics.lineSpacing()));
        counts.setFitPoints(L.statusFont);
        EXPECT_GE(counts.top(), time.top() + statusMetrics.lineSpacing());
        // The 1e-9 allows for floating-point rounding in the computed rects.
        EXPECT_LE(counts.rect().bottom(), L.status2.top + 1e-9);
        EXPECT_LE(counts.rect().bottom(), L.bigBorder.top);
        for (const char* caption :
             {"Queue: 2", "Queue: 20  Credits: 10", "Queue: 20  Credits: 9223372036854775807"}) {
            counts.setCaption(caption);
            const QFontMetricsF m(counts.font());
            EXPECT_LE(m.horizontalAdvance(caption), counts.width()) << caption;
            EXPECT_LE(m.height(), counts.height()) << caption;
            // Only captions up to 24 characters must stay at least half the status font; the
            // 39-character one may shrink further.
            if (std::strlen(caption) <= 24) {
                EXPECT_GE(counts.fontSize(), 0.5 * L.statusFont) << caption << ": readable";
            }
        }
    }
}

TEST(TextFieldElement, KeepsTheTextBeforeANul) {
    TextField field;
    // The string is given length 7 so the NUL is inside it; the field keeps only "abc", the text
    // before it.
    field.setText(std::string("abc\0def", 7));
    EXPECT_EQ(field.text(), "abc");
    EXPECT_EQ(TextField("Text1").text(), "Text1");
}

TEST(TimerElement, IntervalsBelowTheFloorRunAtSixteenMilliseconds) {
    // Requests below 16 milliseconds are raised to 16, while 16 and above are kept. The timer
    // reports both the requested 1 and the effective 16, and starts disabled.
    EXPECT_EQ(EffectiveInterval(1), 16);
    EXPECT_EQ(EffectiveInterval(3), 16);
    EXPECT_EQ(EffectiveInterval(16), 16);
    EXPECT_EQ(EffectiveInterval(500), 500);
    Timer timer(nullptr, "Timer1", 1);
    EXPECT_EQ(timer.requestedInterval(), 1);
    EXPECT_EQ(timer.interval(), 16);
    EXPECT_FALSE(timer.enabled());
}

} // namespace
