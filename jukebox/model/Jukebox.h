// The jukebox apart from its window: the playlist and the page on it, the random pool, the
// selected card, shuffle, the volume, the number being typed, the keys and the venue. The window
// shows this state and drives it; the rules that change it live here, where a plain test reaches
// them, and the window adds only what the player and the screen must do about a change.
#pragma once

#include "jukebox/browser/cards/CardText.h"
#include "jukebox/browser/keys/KeyDispatch.h"
#include "jukebox/core/Dynamic.h"
#include "jukebox/core/Layout.h"
#include "jukebox/library/Position.h"
#include "jukebox/model/List.h"
#include "jukebox/venue/Venue.h"

#include <array>
#include <cstdint>
#include <string>

namespace kj {

// A flag: -1 for true, 0 for false.
using Flag = std::int16_t;
inline constexpr Flag kTrue = -1;
inline constexpr Flag kFalse = 0;

class Jukebox {
public:
    // ---- Playlist and page -----------------------------------------------------------------
    // The player's playlist. Its current entry is the page start; assigning it rebuilds the ten
    // cards (the window listens) before the call returns.
    List PlayList1;
    // The first entry of the page, -1 when the playlist is empty.
    library::Position PageStart() const { return PlayList1.currentIndex(); }
    // What the ten cards of the page show, as the last rebuild of the page read it.
    std::array<browser::CardText, kCardCount> Cards;
    // The selected card, 0..9.
    std::int16_t CurrentCard = 0;
    // A card is empty when it shows neither title nor artist (a card past the end of the
    // playlist, or an entry that is no song); it cannot be played.
    bool CardIsEmpty(int card) const;
    // Up, Down, Right, Left, PrevPage or NextPage: the frame walks the cards and the page moves
    // off their edges. Assigning the page start rebuilds the page, even when it stays where it
    // was; on an empty playlist the blank page stays.
    void MoveSelection(browser::Command command);

    // ---- Random play -----------------------------------------------------------------------
    // The pool of song numbers not drawn yet (see library/RandomPlay.h).
    List RandomList;
    Flag Shuffle = kFalse;
    Flag SRandom = kFalse; // "SuperRandom": the pool is kept across runs
    // The shuffle key: switches shuffle and returns its new state; switched on with an empty
    // pool, the pool is filled from the playlist.
    bool ToggleShuffle();

    // ---- Volume ----------------------------------------------------------------------------
    // The volume on the player's scale 0..255; a number saved as text stays that text.
    Dynamic Volumelevel{255.0};
    // One volume key: true when the level moved one step; at the end of the scale it stays.
    bool StepVolume(bool up);

    // ---- A song number typed with the call key -----------------------------------------------
    Flag IsSearching = kFalse;
    Dynamic JumpString{std::string()};
    // The call key starts a number; pressed again it ends it, and true says to play it now.
    bool Call();
    void TypeDigit(char digit) { JumpString = JumpString.text() + digit; }
    // The escape key ends a number being typed (its digits stay, unused) and returns true; with
    // none, it is the quit key and returns false.
    bool EndSearch();

    // ---- What plays ------------------------------------------------------------------------
    Dynamic OldTitle{std::string()}; // the player's title at the last song change
    std::string lastSong;            // the song number saved at shutdown, or resumed at boot

    // ---- Keys ------------------------------------------------------------------------------
    // Key codes of the commands, as read from section "controls".
    Dynamic UiUp, UiDown, UiLeft, UiRight, UiNextpage, UiPrevpage, Jenter, Jescape, Callbutton,
        Volup, Voldown, Nextsong, Prevsong, VisToggle, JPause, ShuffleToggle, RepeatToggle;
    Dynamic JCoin;                   // "coin": a coin acceptor's key, with "Credits" on
    Dynamic JSearch, JBrowse, JBack; // "search", "browse", "back": unset, no such key
    // Parses the key codes above into the map every key press uses: once at start-up, and again
    // by whoever changes one of them later.
    void ReadKeyMap();
    // The command of a pressed key's virtual-key code.
    browser::KeyCommand CommandOf(int virtualKey) const;

    // ---- Venue -----------------------------------------------------------------------------
    venue::Venue venue;

private:
    browser::KeyMap keyMap_;
};

} // namespace kj
