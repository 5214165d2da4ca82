// The screen layout: every element's rectangle and font size from the screen size alone (and the
// measured height LH of one bold line of card text), so the same picture results at any size.
#pragma once

#include <array>

namespace kj {

// A rectangle in pixels from the window's top-left corner, in real numbers.
struct Rect {
    double left = 0, top = 0, width = 0, height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    bool operator==(const Rect&) const = default;
};

inline constexpr int kCardCount = 10;
// Border width of the lines `Border(i)` and `BorderNP`, in pixels.
inline constexpr double kLineWidth = 3;

struct CardLayout {
    Rect card;   // SongCard(i)
    Rect border; // Border(i): a line `kLineWidth` high
    Rect song;   // lblSong(i)
    Rect artist; // lblArtist(i)
    Rect tagNum; // lblTagNum(i)
};

struct Layout {
    Rect window;
    Rect bigBorder;       // the card area: Fl, Ft, Fw, Fh
    double row = 0;       // r, the height of a card
    double column = 0;    // c, the width of a card
    double nowHeight = 0; // N, the height of the now-playing block
    std::array<CardLayout, kCardCount> cards;
    double cardFont = 0;   // points, lblSong(i) and lblArtist(i)
    double tagNumFont = 0; // points, lblTagNum(i)

    Rect nowPlaying, songNP, artistNP;
    Rect bootProgress;         // the boot's progress line, under artistNP
    double nowPlayingFont = 0; // points, SongNP and ArtistNP

    Rect slider;            // shpvolume at full volume
    double volBaseline = 0; // VolBaseline, the slider's bottom edge
    double volumeChunk = 0; // VolumeChunk, slider pixels per volume step

    Rect bitRate, status, status2; // lblBitRate, lblStatus, lblstatus2
    double statusFont = 0;         // points, all three

    Rect albumCover, albumCoverB;
    Rect borderNP; // a line `kLineWidth` high
    Rect cursor;   // shpCursor, on card 0
    Rect picLeft, picRight;
};

// The card text size in points, which the line height LH is measured with.
double CardFontPoints(double screenWidth, double screenHeight);

Layout ComputeLayout(double screenWidth, double screenHeight, double lineHeight);

// The venue's counts: the playing time's area below its line, `timeLine` pixels high, so that
// they sit between the time and the status line's message, above the cards.
Rect CountsRect(const Rect& status, double timeLine);

// The card in column j = index / 5, row index % 5.
Rect CardRect(const Rect& bigBorder, int index);

// The volume slider for a volume: it grows upwards from `VolBaseline`.
Rect SliderFor(const Rect& slider, double volBaseline, double volumeChunk, double volume);

// The cursor frame moved onto a card: the card's left and top, the frame's own size.
Rect CursorOn(const Rect& cursor, const Rect& card);

} // namespace kj
