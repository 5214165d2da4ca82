// Colour cycling, cover scroll and bubbles: the five timer ticks on the state and the panes.

#include "jukebox/visualizer/EffectTimers.h"

#include "jukebox/visualizer/ColourBand.h"
#include "jukebox/visualizer/ImagePane.h"

#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace kj::visualizer {
namespace {

// The tests take 224 as the pane width OW and 904 as the height that restarted bubbles are
// measured from, so expected numbers below are written with these two values.
constexpr PaneMeasures kPane{220, 900, 224, 904};

// A band whose pixel tells where it was read: red and green the column, blue the row.
QImage codedBand(int width, int height) {
    // Red and green hold the low and high byte of the column, so columns up to 65535 stay
    // distinct; blue holds the row and repeats after 255 rows.
    QImage band(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            band.setPixel(x, y, qRgb(x & 0xFF, x >> 8, y));
    return band;
}

// Reads the band at column x of the row the colour timer samples, giving the value Timer1Tick is
// expected to store.
ColourValue at(const QImage& band, int x, int y = kBandRow) {
    return toColourValue(band.pixel(x, y));
}

// Hands out the given numbers in turn.
Random sequence(std::vector<double> values) {
    // The counter sits behind a shared pointer so that every copy of the returned Random advances
    // the same position. at() throws once more numbers are drawn than were given, so sequence({})
    // fails any tick that draws a number.
    auto next = std::make_shared<std::size_t>(0);
    return [values, next] { return values.at((*next)++); };
}

const Random kHalf = [] { return 0.5; };

// Every sample is 128 except byte 1, the first right-channel sample of the interleaved pairs,
// which sets how far the bubbles shift.
std::array<std::uint8_t, 512> buffer(std::uint8_t b) {
    std::array<std::uint8_t, 512> data;
    data.fill(128);
    data[1] = b;
    return data;
}

VisualizerState cycling(QImage band) {
    VisualizerState st;
    st.xColor = 4;
    st.xSpeed = 3;
    st.xBuffer = 10;
    // With OW 224, xBuffer 10 and xColor 4 this gives L = (224 + 10) * 4 * 2 = 1872.
    setUpColourBand(st, std::move(band), kPane.OW);
    return st;
}

TEST(ColourBand, BandLengthFromPaneWidthBufferAndColours) {
    const VisualizerState st = cycling(codedBand(2000, 20));
    EXPECT_DOUBLE_EQ(st.L, (224 + 10) * 4 * 2);
    EXPECT_EQ(st.fg2.width(), 2000);
}

TEST(Timer1, FirstTickStartsBothPositionsAndReadsRow10) {
    VisualizerState st = cycling(codedBand(2000, 20));
    Timer1Tick(st, kPane, kHalf);
    EXPECT_EQ(st.visColorX1, 4);   // xSpeed + 1
    EXPECT_EQ(st.viscolorX2, 227); // xSpeed + OW
    EXPECT_EQ(st.visColor, at(st.fg2, 4));
    EXPECT_EQ(st.visColor2, at(st.fg2, 227));
    Timer1Tick(st, kPane, kHalf);
    EXPECT_EQ(st.visColorX1, 7);
    EXPECT_EQ(st.viscolorX2, 230);
    EXPECT_EQ(st.visColor2, at(st.fg2, 230));
}

// Both positions start 3 short of 1872. X1 sits exactly at L - xSpeed and so still advances, to
// 1872. X2 is past that point and restarts at xSpeed + OW = 227. X1 itself restarts, at 4, on the
// next tick.
TEST(Timer1, PositionAtLMinusSpeedAdvancesOnceMore) {
    VisualizerState st = cycling(codedBand(2000, 20));
    st.visColorX1 = st.L - st.xSpeed;
    st.viscolorX2 = st.L - st.xSpeed + 0.5;
    Timer1Tick(st, kPane, kHalf);
    EXPECT_EQ(st.visColorX1, st.L);
    EXPECT_EQ(st.viscolorX2, 227);
    Timer1Tick(st, kPane, kHalf);
    EXPECT_EQ(st.visColorX1, 4);
}

// X1 becomes 150, and 150 % 100 = 50. X2 becomes 1299.6, which rounds to 1300, and 1300 % 100 = 0.
TEST(Timer1, ReadsPastTheBandWrapToItsStart) {
    VisualizerState st = cycling(codedBand(100, 20)); // L = 1872, far past the picture
    st.visColorX1 = 147;
    st.viscolorX2 = 1296.6;
    Timer1Tick(st, kPane, kHalf);
    EXPECT_EQ(st.visColor, at(st.fg2, 50));
    EXPECT_EQ(st.visColor2, at(st.fg2, 0)); // nearest(1299.6) = 1300
}

// In a 2 x 2 band, column 227 wraps to 1 and row 10 wraps to 0. An empty band yields the two fixed
// fallback colours.
TEST(Timer1, TinyOrMissingBand) {
    VisualizerState tiny = cycling(codedBand(2, 2));
    Timer1Tick(tiny, kPane, kHalf);
    EXPECT_EQ(tiny.visColor, at(tiny.fg2, 0, 0)); // x 4 and row 10 wrap to 0, 0
    EXPECT_EQ(tiny.visColor2, at(tiny.fg2, 1, 0));

    VisualizerState none = cycling(QImage());
    Timer1Tick(none, kPane, kHalf);
    EXPECT_EQ(none.visColor, kNoBandColour);
    EXPECT_EQ(none.visColor2, kNoBandColour2);
}

// The cover moves left 1 per tick. At -(40 + 2 * 224) = -488 the next tick puts it back at x = OW.
// That tick also draws 0.25 and sets albumY to -0.25 * 30, the cover height, giving -7.5.
TEST(Timer1, ScrollsTheCoverLeftAndStartsOverAtTheRight) {
    VisualizerState st = cycling(codedBand(2000, 20));
    st.albumss = QImage(40, 30, QImage::Format_RGB32);
    Timer1Tick(st, kPane, kHalf);
    EXPECT_EQ(st.AlbumX, -1);
    st.AlbumX = -(40 + 2 * 224) + 1;
    Timer1Tick(st, kPane, kHalf);
    EXPECT_EQ(st.AlbumX, -488);
    Timer1Tick(st, kPane, sequence({0.25}));
    EXPECT_EQ(st.AlbumX, 224);
    EXPECT_EQ(st.albumY, -7.5);
}

// Each bubble rises 1 per tick. Bubble 2, at -15, still only rises. Bubbles 3 and 4 restart below
// the pane, each taking its Y number and then its X number in turn: 904 + 0.5 * 904 with 0.25,
// then 904 + 0 * 904 with 1.0.
TEST(Timer2, BubblesRiseAndStartAgainBelowThePane) {
    VisualizerState st;
    st.BubbleY = {0, 5, -15, -15.2f, -20, 100};
    st.BubbleX = {1, 1, 1, 1, 1, 1};
    Timer2Tick(st, kPane, sequence({0.5, 0.25, 0.0, 1.0}));
    EXPECT_EQ(st.BubbleY[0], -1);
    EXPECT_EQ(st.BubbleY[1], 4);
    EXPECT_EQ(st.BubbleY[2], -16); // still above -IH = -15.2
    EXPECT_EQ(st.BubbleY[3], 904 + 0.5 * 904);
    EXPECT_FLOAT_EQ(st.BubbleX[3], (0.25 * 224 - 16.8) / 2);
    EXPECT_EQ(st.BubbleY[4], 904);
    EXPECT_FLOAT_EQ(st.BubbleX[4], (224 - 16.8) / 2);
    EXPECT_EQ(st.BubbleY[5], 99);
    EXPECT_EQ(st.BubbleX[0], 1);
}

TEST(timbubcheck, StartsTLWithFreshBubblesOnlyWhenNoPainterRuns) {
    VisualizerState st;
    st.timers = {false, true, false, false, true};
    std::vector<double> r;
    for (int i = 1; i <= 12; ++i)
        r.push_back(i / 20.0);
    timbubcheckTick(st, kPane, sequence(r));
    // TL (the third flag) is set, the fifth flag is cleared, and the second flag keeps its value.
    EXPECT_EQ(st.timers, (Timers{false, true, true, false, false}));
    // Bubble 1 first, then 0, 2, 3, 4, 5; Y then X of each.
    EXPECT_FLOAT_EQ(st.BubbleY[1], 0.05 * 904);
    EXPECT_FLOAT_EQ(st.BubbleX[1], (0.10 * 224 - 16.8) / 2);
    EXPECT_FLOAT_EQ(st.BubbleY[0], 0.15 * 904);
    EXPECT_FLOAT_EQ(st.BubbleX[5], (0.60 * 224 - 16.8) / 2);

    for (Timers running :
         {Timers{false, true, true, false, true}, Timers{false, true, false, true, true}}) {
        VisualizerState busy;
        busy.timers = running;
        // The empty sequence proves that no number is drawn while TL or TR runs, and bubble 0
        // keeps its default Y of 0.
        timbubcheckTick(busy, kPane, sequence({}));
        EXPECT_EQ(busy.timers, running);
        EXPECT_EQ(busy.BubbleY[0], 0);
    }
}

// Painter fixture: a solid blue band and black panes without border.
struct Painters : ::testing::Test {
    ImagePane left{{100, 200}};
    ImagePane right{{100, 200}};
    VisualizerState st;
    static constexpr QRgb kBlue = qRgb(0, 0, 255);

    void SetUp() override {
        QImage band(600, 20, QImage::Format_RGB32);
        band.fill(kBlue);
        st.fg2 = band;
        // The band is 600 wide while L is 500, so every window start the painters reach lies on
        // blue pixels.
        st.L = 500;
        st.xSpeed = 10;
    }
    // The pane centre turns blue only when a tick paints; blank() blacks the panes first, so each
    // check sees only the latest tick.
    bool painted() {
        return left.image().pixel(50, 100) == kBlue && right.image().pixel(50, 100) == kBlue;
    }
    void blank() {
        left.clear();
        right.clear();
    }
};

// xCount equal to L still paints and becomes 510. The next tick sees 510 > L, paints nothing,
// still adds 10 and switches to TR.
TEST_F(Painters, TLPaintsUpToXCountEqualToLThenHandsOverToTR) {
    st.timers.TL = true;
    st.xCount = 500;
    TLTick(st, buffer(128), left, right);
    EXPECT_TRUE(painted());
    EXPECT_EQ(st.xCount, 510);
    EXPECT_EQ(st.timers, (Timers{false, false, true, false, false}));

    blank();
    TLTick(st, buffer(128), left, right);
    EXPECT_FALSE(painted());
    EXPECT_EQ(st.xCount, 520);
    EXPECT_EQ(st.timers, (Timers{false, false, false, true, false}));
}

// 11 > xSpeed paints and leaves 1. At exactly 10 nothing is painted, the count drops to 0 and TL
// takes over.
TEST_F(Painters, TRPaintsWhileXCountIsAboveSpeedThenHandsBackToTL) {
    st.timers.TR = true;
    st.xCount = 11;
    TRTick(st, buffer(128), left, right);
    EXPECT_TRUE(painted());
    EXPECT_EQ(st.xCount, 1);

    blank();
    st.xCount = 10;
    TRTick(st, buffer(128), left, right);
    EXPECT_FALSE(painted());
    EXPECT_EQ(st.xCount, 0);
    EXPECT_EQ(st.timers, (Timers{false, false, true, false, false}));
}

TEST_F(Painters, XCountSaturatesInsteadOfOverflowing) {
    st.xSpeed = 1e12;
    st.xCount = 5;
    TLTick(st, buffer(128), left, right);
    // 5 + 1e12 would not fit in 32 bits, so the count is clamped to the largest int32 instead.
    EXPECT_EQ(st.xCount, std::numeric_limits<std::int32_t>::max());
}

// Column c of the 150-wide pane shows band column (80 + c) % 100. A start of -30 wraps to 70.
TEST(BandWindow, WrapsAroundToTheBandsStart) {
    const QImage band = codedBand(100, 20);
    ImagePane pane({150, 200});
    paintBandWindow(band, 80, pane);
    const QImage& img = pane.image();
    for (int c : {0, 19, 20, 119, 120, 149})
        EXPECT_EQ(img.pixel(c, 0), band.pixel((80 + c) % 100, 0)) << c;
    EXPECT_EQ(img.pixel(0, 199), band.pixel(80, 19)); // the band's height stretched over OH
    paintBandWindow(band, -30, pane);
    EXPECT_EQ(pane.image().pixel(0, 0), band.pixel(70, 0));

    paintBandWindow(QImage(), 0, pane); // no band: a black pane for the bubbles
    EXPECT_EQ(pane.image().pixel(75, 100), qRgb(0, 0, 0));
}

// The bubble picture: a grey ring on pure white, 96 x 95.
QImage bubblePicture() {
    QImage bub(96, 95, QImage::Format_RGB32);
    bub.fill(qRgb(255, 255, 255));
    for (int y = 0; y < 95; ++y)
        for (int x = 0; x < 96; ++x) {
            // The ring spans radius 40 to 46 around (47.5, 47); every other pixel is pure white.
            const double d = std::hypot(x - 47.5, y - 47.0);
            if (d > 40 && d < 46)
                bub.setPixel(x, y, qRgb(200, 200, 210));
        }
    return bub;
}

// Scans column by column and returns the first column holding the ring colour, or -1 when there is
// none.
int leftmostBubblePixel(const QImage& img) {
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixel(x, y) == qRgb(200, 200, 210))
                return x;
    return -1;
}

TEST_F(Painters, BubblesShiftRightBy24Point1AtASilentRightChannel) {
    st.bub = bubblePicture();
    st.BubbleX = {10, 10, 10, 10, 10, 10};
    // Y = 5000 puts bubbles 2 to 5 below the 200-row pane, so only bubbles 0 and 1 can reach the
    // panes.
    st.BubbleY = {20, 20, 5000, 5000, 5000, 5000};
    // 96 * 128 / 510 = 24.09, so a right sample of 128 shifts x by 24 and 10 becomes 34.
    EXPECT_EQ(bubbleRect(st, 0, 128), QRect(34, 20, 17, 15)); // nearest(10 + 96 * 128 / 510)

    st.image1 = QSizeF(96, 95); // drawn at full size, so the ring keeps its shape
    // xCount is reset before each tick so that both frames start from the same count.
    st.xCount = 0;
    TLTick(st, buffer(0), left, right);
    const int silentAt0 = leftmostBubblePixel(left.image());
    st.xCount = 0;
    TLTick(st, buffer(128), left, right);
    const int at128 = leftmostBubblePixel(left.image());
    ASSERT_GE(silentAt0, 10);
    EXPECT_EQ(at128 - silentAt0, 24);
    EXPECT_EQ(leftmostBubblePixel(right.image()), at128);
    // White is transparent: the band shows around the ring.
    EXPECT_EQ(left.image().pixel(10 + 24 + 48, 20 + 47), kBlue);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_NE(left.image().pixel(x, y), qRgb(255, 255, 255));
}

TEST(seedFirstBubble, OffsetWithinHalfThePaneWidth) {
    VisualizerState st;
    seedFirstBubble(st, kPane, sequence({0.999}));
    // 0.999 * 224 / 2 = 111.9, just under half of OW.
    EXPECT_FLOAT_EQ(st.BubbleX[0], 0.999 * 224 / 2);
}

} // namespace
} // namespace kj::visualizer
