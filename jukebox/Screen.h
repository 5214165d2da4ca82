// The window's elements and timers, each under its own name: what the jukebox shows, placed by
// the look (Form1Look.cpp) and driven by Form1, whose children they are.
#pragma once

#include "jukebox/core/Layout.h"
#include "jukebox/core/elements/Image.h"
#include "jukebox/core/elements/Label.h"
#include "jukebox/core/elements/Pane.h"
#include "jukebox/core/elements/Shape.h"
#include "jukebox/core/elements/Timer.h"

#include <array>

class QWidget;

namespace kj {

struct Screen {
    explicit Screen(QWidget* parent) : window(parent) {}
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    QWidget* const window;

    // Declared back to front: an element declared later is created later and lies on top.
    Pane picleft{window, "picleft"};
    Pane picright{window, "picright"};
    Pane shpvolume{window, "shpvolume"};
    Image AlbumCover{window, "AlbumCover", true};
    Image AlbumCoverB{window, "AlbumCoverB", true};
    Shape BigBorder{window, "BigBorder", Shape::Kind::RoundedRectangle};
    Shape NowPlaying{window, "NowPlaying", Shape::Kind::Rectangle};
    std::array<Shape, kCardCount> SongCard = Shapes(window, "SongCard", Shape::Kind::Rectangle);
    std::array<Shape, kCardCount> Border = Shapes(window, "Border", Shape::Kind::Line);
    Shape BorderNP{window, "BorderNP", Shape::Kind::Line};
    std::array<Label, kCardCount> lblSong = Labels(window, "lblSong");
    std::array<Label, kCardCount> lblArtist = Labels(window, "lblArtist");
    std::array<Label, kCardCount> lblTagNum = Labels(window, "lblTagNum");
    Label SongNP{window, "SongNP"};
    Label ArtistNP{window, "ArtistNP"};
    Label lblBootProgress{window, "lblBootProgress"}; // under ArtistNP while the boot runs
    Label lblBitRate{window, "lblBitRate"};
    Label lblStatus{window, "lblStatus"};
    Label lblstatus2{window, "lblstatus2"};
    Label lblCounts{window, "lblCounts"}; // the venue's counts, between lblStatus and lblstatus2
    Shape shpCursor{window, "shpCursor", Shape::Kind::RoundedRectangle};

    // Hidden helpers.
    Label trasher{window, "trasher"};
    Image fg{window, "fg", true};
    Pane fg2{window, "fg2"};
    Pane bub{window, "bub"};
    Image image1{window, "image1", true};
    Image albumss{window, "albumss", false};

    // Timers, intervals in milliseconds as designed (see Timer for the 16 ms floor).
    Timer timstart{window, "timstart", 3};
    Timer Update{window, "Update", 1};
    Timer timKillStatus{window, "timKillStatus", 500};
    Timer timKillcursor{window, "timKillcursor", 500};
    Timer Timer1{window, "Timer1", 1};
    Timer Timer2{window, "Timer2", 1};
    Timer TL{window, "TL", 1};
    Timer TR{window, "TR", 1};
    Timer timbubcheck{window, "timbubcheck", 1};

private:
    static std::array<Shape, kCardCount> Shapes(QWidget* window, const char* name,
                                                Shape::Kind kind);
    static std::array<Label, kCardCount> Labels(QWidget* window, const char* name);
};

} // namespace kj
