// Keyboard commands: one key-down handler turns the key into one command; any key release starts
// the timer that hides the selection frame.
#include "jukebox/Form1.h"
#include "jukebox/browser/keys/Jump.h"
#include "jukebox/browser/keys/Paging.h"
#include "jukebox/browser/keys/VolumeStep.h"
#include "jukebox/core/SettingValues.h"
#include "jukebox/winamp/WinAMPFE.h"
#include "platform/keys/VirtualKey.h"
#include "platform/messages/PlayerMessages.h"

#include <QKeyEvent>

namespace kj {
namespace {

using browser::Command;

constexpr int kLastMode = 9; // visualizer modes 0..9

} // namespace

void Form1::keyPressEvent(QKeyEvent* event) {
    const browser::KeyCommand key = browser::Dispatch(keys::virtualKeyCode(*event), keyMap_);
    // A coin key held down is one coin: its repeats buy nothing.
    if (key.command != Command::Coin || !event->isAutoRepeat())
        RunCommand(key);
    MoveCursor(CurrentCard);
}

void Form1::keyReleaseEvent(QKeyEvent*) {
    timKillcursor.setEnabled(true);
}

void Form1::ReadKeyMap() {
    const auto code = [](const Dynamic& setting) { return KeyCodeFromText(setting.text()); };
    browser::KeyMap& k = keyMap_;
    k.escape = code(Jescape), k.call = code(Callbutton), k.visToggle = code(VisToggle),
    k.shuffle = code(ShuffleToggle), k.repeat = code(RepeatToggle), k.pause = code(JPause),
    k.prevSong = code(Prevsong), k.nextSong = code(Nextsong), k.volUp = code(Volup),
    k.volDown = code(Voldown), k.enter = code(Jenter), k.up = code(UiUp), k.down = code(UiDown),
    k.prevPage = code(UiPrevpage), k.nextPage = code(UiNextpage), k.right = code(UiRight),
    k.left = code(UiLeft), k.coin = code(JCoin);
}

void Form1::RunCommand(const browser::KeyCommand& key) {
    switch (key.command) {
    case Command::None:
        return;
    case Command::Escape:
        if (IsSearching) {
            IsSearching = kFalse; // the digits stay, unused
            return;
        }
        close(); // runs the shutdown
        return;
    case Command::Call:
        if (!IsSearching) {
            IsSearching = kTrue;
            JumpString = std::string();
            return;
        }
        IsSearching = kFalse;
        JumptoPos();
        return;
    case Command::Digit:
        JumpString = JumpString.text() + key.digit;
        return;
    case Command::VisToggle:
        Visnum = Visnum < kLastMode ? std::int16_t(Visnum + 1) : std::int16_t(0);
        return;
    case Command::ShuffleToggle:
        ToggleShuffle();
        return;
    case Command::RepeatToggle:
        Winamp().command(win::player::kRepeat);
        ShowStatus("Repeat Toggle");
        timKillStatus.setEnabled(true);
        return;
    case Command::Pause:
        shpCursor.show();
        Winamp().command(win::player::kPause);
        return;
    case Command::PrevSong:
    case Command::NextSong:
        if (key.command == Command::NextSong && PlayNextRequest())
            return;
        if (Shuffle) {
            GetRandomSong();
            return;
        }
        shpCursor.show();
        Winamp().command(key.command == Command::PrevSong ? win::player::kPrevious
                                                          : win::player::kNext);
        return;
    case Command::VolUp:
    case Command::VolDown:
        StepVolume(key.command);
        return;
    case Command::Enter:
        EnterCard();
        return;
    case Command::Up:
    case Command::Down:
    case Command::Right:
    case Command::Left:
        shpCursor.show();
        MoveSelectionBy(key.command);
        return;
    case Command::PrevPage:
    case Command::NextPage:
        MoveSelectionBy(key.command);
        return;
    case Command::Coin:
        InsertCoin();
        return;
    }
}

void Form1::MoveSelectionBy(Command command) {
    const browser::Selection to =
        browser::MoveSelection(command, {PageStart(), CurrentCard}, PlayList1.count());
    CurrentCard = to.card;
    // Assigning the page start rebuilds the page, even when it stays where it was; on an empty
    // playlist there is no entry to start at and the blank page stays.
    if (to.pageAssigned)
        PlayList1.setCurrentIndex(int(to.pageStart));
}

void Form1::StepVolume(Command command) {
    const double level =
        Volumelevel.isText() ? VolumeFromText(Volumelevel.text()) : Volumelevel.numberOr(255);
    const bool up = command == Command::VolUp;
    const auto next = up ? browser::VolumeUp(level) : browser::VolumeDown(level);
    if (!next)
        return; // the end of the scale
    Winamp().command(up ? win::player::kVolumeUp : win::player::kVolumeDown);
    Volumelevel = *next;
    PlaceVolumeSlider();
}

void Form1::ToggleShuffle() {
    if (Shuffle) {
        Shuffle = kFalse;
        ShowStatus("Shuffle off");
        return;
    }
    ShowStatus("Shuffle on");
    Shuffle = kTrue;
    if (RandomList.count() == 0) {
        library::RandomPool pool;
        library::FillRandomPool(pool, PlayList1.count());
        for (std::string& number : pool)
            RandomList.addItem(std::move(number));
    }
}

void Form1::JumptoPos() {
    const browser::Jump jump = browser::JumpFor(JumpString.text(), PlayList1.count());
    if (jump.kind == browser::Jump::Kind::None)
        return;
    // A typed 0 names no song: it is no request and goes to the player as it is.
    const library::Position entry = browser::JumpEntry(jump, PlayList1.count());
    if (entry >= 0 && !ChooseSong(entry))
        return; // it waits in the queue, or was refused
    const library::PlayerMessages player = Winamp();
    switch (jump.kind) {
    case browser::Jump::Kind::None:
        break;
    case browser::Jump::Kind::SetAndPrevious:
        player.user(jump.number, win::player::kSetCurrent);
        player.command(win::player::kPrevious);
        break;
    case browser::Jump::Kind::LastEntry:
        player.command(win::player::kLast);
        player.command(win::player::kPlayCurrent);
        break;
    }
    // The page goes to the song the jump plays at once, also when that song was playing already
    // and restarts under the same title, which the poll would not see as a change.
    FollowSongChange(winamp::GetWinampTitle(win::HWND(WinAMPhWnd)),
                     player.user(0, win::player::kCurrent));
}

} // namespace kj
