/*
 * Derives every rectangle in one pass, each later element built on earlier ones. The card area
 * gives the row r and column c, the cards give the slider and status labels, the status width
 * sizes the covers, and the now-playing line places the side panes. CardRect and CursorOn reuse
 * the card grid, and SliderFor and CountsRect resize rectangles from ComputeLayout at run time.
 */
#include "jukebox/core/Layout.h"

#include <algorithm>

namespace kj {

double CardFontPoints(double /*screenWidth*/, double screenHeight) {
    // This is the card height that ComputeLayout uses, Fh/5, so the font measured here matches
    // cardFont; e.g. H = 1080 gives r = 144 and (72 - 14.4) / 3 = 19.2 points.
    const double r = screenHeight / 6 * 4 / 5;
    return (r / 2 - 0.1 * r) / 3;
}

Rect CardRect(const Rect& bigBorder, int index) {
    const double r = bigBorder.height / 5, c = bigBorder.width / 2;
    // Indexes 0 to 4 fill the left column from top to bottom and 5 to 9 the right one; e.g. index
    // 7 gives j = 1, k = 2.
    const int j = index < 5 ? 0 : 1, k = index < 5 ? index : index - 5;
    return {bigBorder.left + j * c, bigBorder.top + k * r, c, r};
}

Layout ComputeLayout(double W, double H, double LH) {
    Layout L;
    L.window = {0, 0, W, H};

    // Cards: the middle 70 % of the width, the lower two thirds of the height.
    const double Fw = 0.7 * W, Fh = H / 6 * 4;
    // The top is H/3, so two sixths above plus four sixths of cards end exactly at the bottom edge
    // H.
    L.bigBorder = {(W - Fw) / 2, H / 6 * 2, Fw, Fh};
    const double r = Fh / 5, c = Fw / 2, N = H / 6;
    L.row = r;
    L.column = c;
    L.nowHeight = N;
    // The song and artist lines each get this slot of just under half a card, and the card font is
    // a third of it.
    const double textHeight = r / 2 - 0.1 * r;
    for (int i = 0; i < kCardCount; ++i) {
        CardLayout& card = L.cards[i];
        card.card = CardRect(L.bigBorder, i);
        const Rect& k = card.card;
        // Each divider is centred vertically on its card and inset by 5% of the column on each
        // side.
        card.border = {k.left + 0.05 * c, k.top + r / 2 - kLineWidth / 2, c - 0.1 * c, kLineWidth};
        card.song = {k.left, k.top + 0.1 * r, c, LH};
        card.artist = {k.left, card.song.top + textHeight + 0.1 * r, c, LH};
        const double tagHeight = 0.8 * textHeight;
        card.tagNum = {k.left, card.border.top - tagHeight / 2, c, tagHeight};
    }
    L.cardFont = textHeight / 3;
    // Card 0 stands for all ten, as every tag rectangle has the same height.
    L.tagNumFont = L.cards[0].tagNum.height / 2;

    // Now-playing block.
    L.nowPlaying = {L.bigBorder.left, 0, Fw, N};
    L.songNP = {L.bigBorder.left + 0.15 * N, 0.1 * N, Fw - 0.3 * N, N / 2 - 0.1 * N};
    L.artistNP = L.songNP;
    L.artistNP.top = L.songNP.bottom();
    L.nowPlayingFont = L.songNP.height / 2;
    L.bootProgress = {L.artistNP.left, L.artistNP.bottom(), L.artistNP.width,
                      L.artistNP.height / 2};

    // Volume slider, centred on the middle of the card area, in the gap above the cards.
    const Rect& song0 = L.cards[0].song;
    // The gap between the now-playing block and the cards, less half a text line; at H = 1080 with
    // LH = 30 this is 360 - 180 - 15 = 165.
    const double S = L.bigBorder.top - N - 0.5 * LH;
    L.slider = {song0.left + 0.95 * song0.width, L.bigBorder.top - S - 0.05 * S, 0.1 * song0.width,
                S};
    L.volBaseline = L.slider.top + S;
    // Pixels per step, so that volume 255 fills the full height S.
    L.volumeChunk = S / 255;

    // Status labels beside the slider.
    L.bitRate = {L.bigBorder.left + 0.1 * c, L.slider.top, c - L.slider.width / 2 - 0.1 * c,
                 song0.top - N};
    // Card 5 is the top card of the right column, so the status labels line up with it.
    L.status = {L.cards[5].card.left + 0.1 * c, L.slider.top, L.bitRate.width,
                L.bitRate.height / 2};
    L.status2 = L.status;
    L.status2.top = L.status.bottom();
    L.statusFont = (L.bitRate.height + L.bitRate.width) / 2 / 10;

    // Covers at both ends of the now-playing lines.
    const double coverWidth = 0.33 * L.status.width, coverHeight = 0.87 * coverWidth;
    const double coverTop = L.songNP.top + (2 * L.songNP.height - coverHeight) / 2;
    L.albumCover = {L.songNP.left, coverTop, coverWidth, coverHeight};
    L.albumCoverB = {L.songNP.right() - coverWidth, coverTop, coverWidth, coverHeight};

    L.borderNP = {L.albumCover.right(), N / 2 - kLineWidth / 2, L.songNP.width - 2 * coverWidth,
                  kLineWidth};
    L.cursor = {L.cards[0].card.left, L.cards[0].card.top, c, r};

    // Side panes, mirrored.
    const double T = L.borderNP.top + 0.04 * L.borderNP.top;
    L.picLeft = {0.018 * W, T, 0.33 * c, H - 2 * T};
    L.picRight = L.picLeft;
    L.picRight.left = W - L.picLeft.width - L.picLeft.left;
    return L;
}

Rect CountsRect(const Rect& status, double timeLine) {
    // Clamping keeps the result inside `status` with a height that is never negative.
    const double line = std::clamp(timeLine, 0.0, status.height);
    return {status.left, status.top + line, status.width, status.height - line};
}

Rect SliderFor(const Rect& slider, double volBaseline, double volumeChunk, double volume) {
    Rect r = slider;
    r.height = volume * volumeChunk;
    // Anchored to the baseline: volume 0 gives height 0, and 255 gives the full slider.
    r.top = volBaseline - r.height;
    return r;
}

Rect CursorOn(const Rect& cursor, const Rect& card) {
    return {card.left, card.top, cursor.width, cursor.height};
}

} // namespace kj
