// A pane with direct output on a real X server (a private Xvfb): what the server shows of its
// inside is its surface, after drawing, after being covered and uncovered, and after growing.
#include "jukebox/core/elements/Pane.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace kj;

namespace {

constexpr int kBorder = 2;

// The pane's inside as the X server shows it, once it shows `expected` or a while has passed:
// the pictures go to the server on a connection of their own.
QImage shownOnceItIs(QWidget& window, Pane& pane, const QImage& expected) {
    const QRect inside(pane.pos() + QPoint(kBorder, kBorder), expected.size());
    QImage shown;
    for (QDeadlineTimer wait(3000);;) {
        QCoreApplication::processEvents();
        shown = window.screen()
                    ->grabWindow(window.winId(), inside.x(), inside.y(), inside.width(),
                                 inside.height())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
        if (shown == expected || wait.hasExpired())
            return shown;
        QTest::qWait(10);
    }
}

QImage drawnPart(Pane& pane) {
    return pane.surface().copy(0, 0, pane.scaleWidth(), pane.scaleHeight());
}

// A window with a pane of direct output, on the screen.
class PaneOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 300);
        pane.setRect({20, 30, 124, 84});
        pane.setBorderWidth(kBorder);
        pane.setBackColor(0x102030);
        pane.setDirectOutput(true);
        ASSERT_TRUE(pane.directOutput());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    Pane pane{&window, "pane"};
};

TEST_F(PaneOnX11, ShowsItsSurfaceThroughSharedMemory) {
    // Drawn: a filled box, then a line across part of it.
    pane.filledBox(10, 10, 60, 50, 0x00FF00);
    EXPECT_EQ(shownOnceItIs(window, pane, drawnPart(pane)), drawnPart(pane));
    pane.line(0, 79, 119, 0, 0x0000FF);
    EXPECT_EQ(shownOnceItIs(window, pane, drawnPart(pane)), drawnPart(pane));

    // Covered by another window and uncovered: the server asks for the inside again.
    QWidget cover;
    cover.setWindowFlag(Qt::X11BypassWindowManagerHint);
    cover.setGeometry(QRect(window.mapToGlobal(pane.pos()), QSize(124, 84)));
    cover.setStyleSheet("background: white");
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    QTest::qWait(50);
    cover.hide();
    EXPECT_EQ(shownOnceItIs(window, pane, drawnPart(pane)), drawnPart(pane));

    // Grown: the new part shows too.
    pane.setRect({20, 30, 204, 164});
    QTest::qWait(50); // the window's repaint for the new size is done before the drawing
    pane.filledBox(150, 100, 190, 150, 0xFF00FF);
    EXPECT_EQ(shownOnceItIs(window, pane, drawnPart(pane)), drawnPart(pane));

    // Moved: its window goes with it.
    pane.setRect({60, 50, 204, 164});
    QTest::qWait(50);
    pane.filledBox(0, 0, 30, 30, 0xFFFF00);
    EXPECT_EQ(shownOnceItIs(window, pane, drawnPart(pane)), drawnPart(pane));
    EXPECT_TRUE(pane.directOutput()); // all along: the window did not take over

    // The window's own picture of itself (a grab) shows the pane's surface as well.
    const QImage grabbed = pane.grab()
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32)
                               .copy(kBorder, kBorder, pane.scaleWidth(), pane.scaleHeight());
    EXPECT_EQ(grabbed, drawnPart(pane));
}

TEST_F(PaneOnX11, TurnedOffShowsThroughTheWindowAgain) {
    pane.setDirectOutput(false);
    EXPECT_FALSE(pane.directOutput());
    pane.filledBox(0, 0, 119, 79, 0x00FF00);
    EXPECT_EQ(shownOnceItIs(window, pane, drawnPart(pane)), drawnPart(pane));
}

} // namespace
