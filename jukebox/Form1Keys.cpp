// Keyboard commands: one key-down handler turns the key into one command; any key release starts
// the timer that hides the selection frame.
#include "jukebox/Form1.h"
#include "jukebox/browser/keys/Jump.h"
#include "jukebox/winamp/WinAMPFE.h"
#include "platform/keys/VirtualKey.h"
#include "platform/messages/PlayerMessageTable.h"

#include <QKeyEvent>

namespace kj {
namespace {

using browser::Command;

constexpr int kLastMode = 9; // visualizer modes 0..9

} // namespace

void Form1::keyPressEvent(QKeyEvent* event) {
    const browser::KeyCommand key = model_.CommandOf(keys::virtualKeyCode(*event));
    // A coin key held down is one coin: its repeats buy nothing, however they come.
    if (key.command != Command::Coin ||
        coinKey_.Press(std::uint32_t(event->timestamp()), event->isAutoRepeat()))
        RunCommand(key);
    MoveCursor(model_.CurrentCard);
}

void Form1::keyReleaseEvent(QKeyEvent* event) {
    if (model_.CommandOf(keys::virtualKeyCode(*event)).command == Command::Coin)
        coinKey_.Release(std::uint32_t(event->timestamp()));
    screen_.timKillcursor.setEnabled(true);
}

void Form1::RunCommand(const browser::KeyCommand& key) {
    switch (key.command) {
    case Command::None:
        return;
    case Command::Escape:
        if (!model_.EndSearch())
            close(); // runs the shutdown
        return;
    case Command::Call:
        if (model_.Call())
            JumptoPos();
        return;
    case Command::Digit:
        model_.TypeDigit(key.digit);
        return;
    case Command::VisToggle:
        vis.Visnum = vis.Visnum < kLastMode ? std::int16_t(vis.Visnum + 1) : std::int16_t(0);
        return;
    case Command::ShuffleToggle:
        ShowStatus(model_.ToggleShuffle() ? "Shuffle on" : "Shuffle off");
        return;
    case Command::RepeatToggle:
        Winamp().command(win::player::kRepeat);
        ShowStatus("Repeat Toggle");
        screen_.timKillStatus.setEnabled(true);
        return;
    case Command::Pause:
        screen_.shpCursor.show();
        Winamp().command(win::player::kPause);
        return;
    case Command::PrevSong:
    case Command::NextSong:
        if (key.command == Command::NextSong && PlayNextRequest())
            return;
        if (model_.Shuffle) {
            GetRandomSong();
            return;
        }
        screen_.shpCursor.show();
        Winamp().command(key.command == Command::PrevSong ? win::player::kPrevious
                                                          : win::player::kNext);
        return;
    case Command::VolUp:
    case Command::VolDown:
        StepVolume(key.command == Command::VolUp);
        return;
    case Command::Enter:
        EnterCard();
        return;
    case Command::Up:
    case Command::Down:
    case Command::Right:
    case Command::Left:
        screen_.shpCursor.show();
        model_.MoveSelection(key.command);
        return;
    case Command::PrevPage:
    case Command::NextPage:
        model_.MoveSelection(key.command);
        return;
    case Command::Coin:
        InsertCoin();
        return;
    }
}

void Form1::StepVolume(bool up) {
    if (!model_.StepVolume(up))
        return; // the end of the scale
    Winamp().command(up ? win::player::kVolumeUp : win::player::kVolumeDown);
    PlaceVolumeSlider();
}

void Form1::JumptoPos() {
    const browser::Jump jump = browser::JumpFor(model_.JumpString.text(), model_.PlayList1.count());
    if (jump.kind == browser::Jump::Kind::None)
        return;
    // A typed 0 names no song: it is no request and goes to the player as it is.
    const library::Position entry = browser::JumpEntry(jump, model_.PlayList1.count());
    if (entry >= 0 && !ChooseSong(entry))
        return; // it waits in the queue, or was refused
    const library::PlayerSenders player = Winamp();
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
