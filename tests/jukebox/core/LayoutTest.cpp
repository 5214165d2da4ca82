/*
 * Checks ComputeLayout's screen geometry against hand-worked figures for a 1024 by 768 screen with
 * a 22-pixel line height, then checks that the layout scales with the screen. It also tests the
 * two helpers that place the volume slider and the selection cursor. Rectangles are compared field
 * by field within a small tolerance, each tagged by name so that a failure says which one.
 */
#include "jukebox/core/Layout.h"

#include <gtest/gtest.h>

using namespace kj;

namespace {

constexpr double kTolerance = 0.005;

void ExpectRect(const Rect& actual, double left, double top, double width, double height,
                const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.left, left, kTolerance);
    EXPECT_NEAR(actual.top, top, kTolerance);
    EXPECT_NEAR(actual.width, width, kTolerance);
    EXPECT_NEAR(actual.height, height, kTolerance);
}

TEST(Layout, FiguresAt1024x768) {
    const double LH = 22;
    const Layout L = ComputeLayout(1024, 768, LH);
    ExpectRect(L.window, 0, 0, 1024, 768, "window");
    // The board starts at 0.15 of the width and a third of the height: left 153.6, top 256, 716.8
    // wide and 512 high.
    ExpectRect(L.bigBorder, 153.6, 256, 716.8, 512, "BigBorder");
    // Five rows of 512/5 = 102.4 and two columns of 358.4; cards 0 to 4 fill the left column top
    // down, so card 4 sits at 256 + 4 × 102.4 = 665.6.
    EXPECT_NEAR(L.row, 102.4, kTolerance);
    EXPECT_NEAR(L.column, 358.4, kTolerance);
    ExpectRect(L.cards[0].card, 153.6, 256, 358.4, 102.4, "card 0");
    ExpectRect(L.cards[4].card, 153.6, 665.6, 358.4, 102.4, "card 4");
    ExpectRect(L.cards[5].card, 512, 256, 358.4, 102.4, "card 5");
    ExpectRect(L.cards[9].card, 512, 665.6, 358.4, 102.4, "card 9");
    EXPECT_NEAR(L.cardFont, 13.65, 0.005);
    EXPECT_NEAR(L.cards[0].tagNum.height, 32.77, 0.005);
    EXPECT_NEAR(L.tagNumFont, 16.38, 0.005);
    // card 7: right column, third row
    ExpectRect(L.cards[7].border, 512 + 17.92, 460.8 + 51.2 - 1.5, 322.56, 3, "Border(7)");
    ExpectRect(L.cards[7].song, 512, 460.8 + 10.24, 358.4, LH, "lblSong(7)");
    ExpectRect(L.cards[7].artist, 512, 460.8 + 61.44, 358.4, LH, "lblArtist(7)");
    // The border line is 3 pixels thick and centred at mid-row 460.8 + 51.2, hence the 1.5; the
    // tag number's 32.768 height is centred on that line.
    EXPECT_NEAR(L.cards[7].tagNum.top, 460.8 + 51.2 - 1.5 - 32.768 / 2, kTolerance);

    ExpectRect(L.nowPlaying, 153.6, 0, 716.8, 128, "NowPlaying");
    ExpectRect(L.songNP, 172.8, 12.8, 678.4, 51.2, "SongNP");
    ExpectRect(L.artistNP, 172.8, 64, 678.4, 51.2, "ArtistNP");
    EXPECT_NEAR(L.nowPlayingFont, 25.6, kTolerance);

    const double S = 256 - 128 - 0.5 * LH;
    // With LH 22, S = 256 − 128 − 11 = 117, so the slider's top is 256 − 1.05 × 117 = 133.15 and
    // its bottom, the baseline, is 250.15.
    ExpectRect(L.slider, 153.6 + 0.95 * 358.4, 256 - 1.05 * S, 35.84, S, "shpvolume");
    EXPECT_NEAR(L.volBaseline, 256 - 0.05 * S, kTolerance);
    EXPECT_NEAR(L.volumeChunk, S / 255, 1e-9);

    ExpectRect(L.bitRate, 189.44, L.slider.top, 304.64, 138.24, "lblBitRate");
    EXPECT_NEAR(L.statusFont, 22.14, 0.005);
    ExpectRect(L.status, 547.84, L.slider.top, 304.64, 69.12, "lblStatus");
    ExpectRect(L.status2, 547.84, L.slider.top + 69.12, 304.64, 69.12, "lblstatus2");

    // The cover is centred in a 102.4-high band starting at 12.8; the second cover mirrors it
    // against SongNP's right edge, and BorderNP spans the gap between them.
    ExpectRect(L.albumCover, 172.8, 12.8 + (102.4 - 87.4613) / 2, 100.5312, 87.4621, "AlbumCover");
    EXPECT_NEAR(L.albumCover.width, 100.53, 0.005);
    EXPECT_NEAR(L.albumCover.height, 87.46, 0.005);
    EXPECT_NEAR(L.albumCoverB.right(), L.songNP.right(), 1e-9);
    EXPECT_EQ(L.albumCoverB.top, L.albumCover.top);
    ExpectRect(L.borderNP, L.albumCover.right(), 62.5, 678.4 - 2 * 100.5312, 3, "BorderNP");

    ExpectRect(L.cursor, 153.6, 256, 358.4, 102.4, "shpCursor");
    ExpectRect(L.picLeft, 18.43, 65, 118.27, 768 - 130, "picleft");
    // The right picture mirrors the left: its left edge is 1024 minus its width and margin.
    EXPECT_NEAR(L.picRight.left, 1024 - 118.272 - 18.432, kTolerance);
    EXPECT_EQ(L.picRight.top, L.picLeft.top);
    EXPECT_EQ(L.picRight.width, L.picLeft.width);
}

// Doubling the screen doubles every figure that depends neither on the measured line height nor
// on the fixed 3-pixel width of the lines.
TEST(Layout, DoublingTheScreenDoublesTheLayout) {
    const Layout a = ComputeLayout(1024, 768, 22), b = ComputeLayout(2048, 1536, 22);
    const auto doubled = [](const Rect& x, const Rect& y, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_NEAR(y.left, 2 * x.left, 1e-9);
        EXPECT_NEAR(y.top, 2 * x.top, 1e-9);
        EXPECT_NEAR(y.width, 2 * x.width, 1e-9);
        EXPECT_NEAR(y.height, 2 * x.height, 1e-9);
    };
    doubled(a.window, b.window, "window");
    doubled(a.bigBorder, b.bigBorder, "BigBorder");
    for (int i = 0; i < kCardCount; ++i)
        doubled(a.cards[i].card, b.cards[i].card, "card");
    doubled(a.nowPlaying, b.nowPlaying, "NowPlaying");
    doubled(a.songNP, b.songNP, "SongNP");
    doubled(a.artistNP, b.artistNP, "ArtistNP");
    // the status labels hang from the slider's top, which depends on LH
    for (auto [x, y] :
         {std::pair{a.bitRate, b.bitRate}, {a.status, b.status}, {a.status2, b.status2}}) {
        // Only the copy y changes, so the labels' tops, tied to LH through the slider, are excused
        // while their other fields must double.
        y.top = 2 * x.top;
        doubled(x, y, "status label");
    }
    doubled(a.albumCover, b.albumCover, "AlbumCover");
    doubled(a.albumCoverB, b.albumCoverB, "AlbumCoverB");
    doubled(a.cursor, b.cursor, "shpCursor");
    EXPECT_NEAR(b.cards[3].song.left, 2 * a.cards[3].song.left, 1e-9);
    EXPECT_NEAR(b.cards[3].song.top, 2 * a.cards[3].song.top, 1e-9);
    // Only left and width are compared, because the slider's top and height follow S, which holds
    // LH.
    EXPECT_NEAR(b.slider.left, 2 * a.slider.left, 1e-9);
    EXPECT_NEAR(b.slider.width, 2 * a.slider.width, 1e-9);
    EXPECT_NEAR(b.picLeft.left, 2 * a.picLeft.left, 1e-9);
    EXPECT_NEAR(b.picLeft.width, 2 * a.picLeft.width, 1e-9);
    EXPECT_NEAR(b.cardFont, 2 * a.cardFont, 1e-9);
    EXPECT_NEAR(b.tagNumFont, 2 * a.tagNumFont, 1e-9);
    EXPECT_NEAR(b.nowPlayingFont, 2 * a.nowPlayingFont, 1e-9);
    EXPECT_NEAR(b.statusFont, 2 * a.statusFont, 1e-9);
    EXPECT_NEAR(CardFontPoints(2048, 1536), 2 * CardFontPoints(1024, 768), 1e-9);
    EXPECT_EQ(CardFontPoints(1024, 768), a.cardFont);
}

TEST(Layout, SliderGrowsUpFromItsBaseline) {
    const Layout L = ComputeLayout(1024, 768, 22);
    for (double volume : {0.0, 1.0, 127.5, 252.45, 255.0}) {
        const Rect s = SliderFor(L.slider, L.volBaseline, L.volumeChunk, volume);
        // For any volume the bar grows upward with its bottom fixed at the baseline, so 0 gives
        // height 0 and 255 reaches the slider's top.
        EXPECT_NEAR(s.bottom(), L.volBaseline, 1e-9) << volume;
        EXPECT_NEAR(s.height, volume * L.volumeChunk, 1e-9) << volume;
        EXPECT_EQ(s.left, L.slider.left);
    }
    EXPECT_EQ(SliderFor(L.slider, L.volBaseline, L.volumeChunk, 0).height, 0);
    EXPECT_NEAR(SliderFor(L.slider, L.volBaseline, L.volumeChunk, 255).top, L.slider.top, 1e-9);
}

TEST(Layout, CursorTakesTheCardsCornerAndKeepsItsSize) {
    const Layout L = ComputeLayout(1024, 768, 22);
    const Rect small{1, 2, 50, 60};
    // Card 8 is in the right column's fourth row, top 256 + 3 × 102.4 = 563.2, so the 50 by 60
    // cursor moves there without changing size.
    EXPECT_EQ(CursorOn(small, L.cards[8].card), (Rect{512, 563.2, 50, 60}));
    // L.cursor already has a card's size, so placed on any card it equals that card.
    for (int i = 0; i < kCardCount; ++i)
        EXPECT_EQ(CursorOn(L.cursor, L.cards[i].card), L.cards[i].card);
}

} // namespace
