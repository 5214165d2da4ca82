/*
 * Carries out the model's rules on its own state: paging the cards over the playlist, switching
 * shuffle and filling the random pool, stepping the volume, the call-key number and escape. It
 * also turns the key settings into the map that each key press is dispatched through. CommandOf
 * reads the map as ReadKeyMap last built it, so a key setting changed later counts only once
 * ReadKeyMap runs again.
 */
#include "jukebox/model/Jukebox.h"

#include "jukebox/browser/keys/Paging.h"
#include "jukebox/browser/keys/VolumeStep.h"
#include "jukebox/core/SettingValues.h"
#include "jukebox/library/RandomPlay.h"

namespace kj {

void Jukebox::MoveSelection(browser::Command command) {
    const browser::Selection to =
        browser::MoveSelection(command, {PageStart(), CurrentCard}, PlayList1.count());
    // CurrentCard is set before the page start, so a listener that reads it during the rebuild
    // sees the new card.
    CurrentCard = to.card;
    // The page start is assigned only when the move says so, because each assignment rebuilds the
    // ten cards through the playlist's listener.
    if (to.pageAssigned)
        PlayList1.setCurrentIndex(int(to.pageStart));
}

bool Jukebox::CardIsEmpty(int card) const {
    // A card outside 0..kCardCount-1 counts as empty, so callers may pass any number.
    return card < 0 || card >= kCardCount ||
           (Cards[std::size_t(card)].title.isEmpty() && Cards[std::size_t(card)].artist.isEmpty());
}

bool Jukebox::ToggleShuffle() {
    if (Shuffle) {
        Shuffle = kFalse;
        return false;
    }
    Shuffle = kTrue;
    // The pool is filled only when it is empty, so a pool that still holds undrawn numbers is
    // kept, not restarted.
    if (RandomList.count() == 0) {
        library::RandomPool pool;
        library::FillRandomPool(pool, PlayList1.count());
        RandomList.setItems(std::move(pool));
    }
    return true;
}

bool Jukebox::StepVolume(bool up) {
    const double level =
        Volumelevel.isText() ? VolumeFromText(Volumelevel.text()) : Volumelevel.numberOr(255);
    const auto next = up ? browser::VolumeUp(level) : browser::VolumeDown(level);
    // At the end of the scale no step is given, and the level is left untouched, text included.
    if (!next)
        return false;
    // From here on the level is held as a number, even if it was text before.
    Volumelevel = *next;
    return true;
}

bool Jukebox::Call() {
    if (!IsSearching) {
        IsSearching = kTrue;
        // Only the first press clears the digits of an earlier number; the second press leaves
        // them in JumpString for the caller to play.
        JumpString = std::string();
        return false;
    }
    IsSearching = kFalse;
    return true;
}

bool Jukebox::EndSearch() {
    if (!IsSearching)
        return false;
    // JumpString keeps its digits; the next Call clears them.
    IsSearching = kFalse;
    return true;
}

void Jukebox::ReadKeyMap() {
    const auto code = [](const Dynamic& setting) { return KeyCodeFromText(setting.text()); };
    browser::KeyMap& k = keyMap_;
    // A field of KeyMap left out here keeps whatever code it held before.
    k.escape = code(Jescape), k.call = code(Callbutton), k.visToggle = code(VisToggle),
    k.shuffle = code(ShuffleToggle), k.repeat = code(RepeatToggle), k.pause = code(JPause),
    k.prevSong = code(Prevsong), k.nextSong = code(Nextsong), k.volUp = code(Volup),
    k.volDown = code(Voldown), k.enter = code(Jenter), k.up = code(UiUp), k.down = code(UiDown),
    k.prevPage = code(UiPrevpage), k.nextPage = code(UiNextpage), k.right = code(UiRight),
    k.left = code(UiLeft), k.coin = code(JCoin), k.search = code(JSearch), k.browse = code(JBrowse),
    k.back = code(JBack);
}

browser::KeyCommand Jukebox::CommandOf(int virtualKey) const {
    return browser::Dispatch(virtualKey, keyMap_);
}

} // namespace kj
