// The keyboard's commands: a key's code becomes one command, and the command runs here.
#include "jukebox/browser/keys/Jump.h"
#include "jukebox/controller/Controller.h"
#include "platform/messages/PlayerMessageTable.h"

namespace kj {
namespace {

using browser::Command;

constexpr int kLastMode = 9; // visualizer modes 0..9

} // namespace

void Controller::KeyDown(int virtualKey, std::uint32_t time, bool autoRepeat) {
    if (settings_.cursorSeconds)
        view_.HideFrameAfter(*settings_.cursorSeconds);
    if (TypeKey(virtualKey)) {
        lastKeyAt_ = clock_();
        view_.ShowSelection(model_.CurrentCard);
        return;
    }
    Press(model_.CommandOf(virtualKey), time, autoRepeat);
}

// Any key let go starts hiding the frame: once, or with "CursorSeconds" afresh at every key.
void Controller::KeyUp(int virtualKey, std::uint32_t time) {
    if (model_.CommandOf(virtualKey).command == Command::Coin)
        coinKey_.Release(time);
    if (settings_.cursorSeconds)
        view_.HideFrameAfter(*settings_.cursorSeconds);
    else
        view_.HideFrameSoon();
}

void Controller::Press(const browser::KeyCommand& key, std::uint32_t time, bool autoRepeat) {
    lastKeyAt_ = clock_();
    // A coin key held down is one coin: its repeats buy nothing, however they come.
    if (key.command != Command::Coin || coinKey_.Press(time, autoRepeat))
        RunCommand(key);
    view_.ShowSelection(model_.CurrentCard);
}

void Controller::RunCommand(const browser::KeyCommand& key) {
    if (!model_.IsSearching && RunOnFinder(key))
        return;
    switch (key.command) {
    case Command::None:
    case Command::Search:
    case Command::Browse:
    case Command::Back:
        return;
    case Command::Escape:
        if (!model_.EndSearch())
            view_.Close(); // runs the shutdown
        ShowTypedNumber();
        return;
    case Command::Call: {
        const bool play = model_.Call();
        ShowTypedNumber();
        if (play)
            JumptoPos();
        return;
    }
    case Command::Digit:
        model_.TypeDigit(key.digit);
        ShowTypedNumber();
        return;
    case Command::VisToggle: {
        const int mode = view_.VisualizerMode();
        view_.SetVisualizerMode(mode < kLastMode ? mode + 1 : 0);
        return;
    }
    case Command::ShuffleToggle:
        ShowStatus(model_.ToggleShuffle() ? "Shuffle on" : "Shuffle off");
        CheckHandOver();
        return;
    case Command::RepeatToggle:
        player_->Messages().command(win::player::kRepeat);
        ShowStatus("Repeat Toggle", StatusFor::Moment);
        return;
    case Command::Pause:
        view_.ShowFrame();
        // A song handed over is decided again once the song plays on.
        WithdrawHandOver(true);
        handOverTriedFor_.reset();
        player_->Messages().command(win::player::kPause);
        return;
    case Command::PrevSong:
    case Command::NextSong:
        if (key.command == Command::NextSong && PlayNextRequest())
            return;
        if (model_.Shuffle) {
            GetRandomSong();
            return;
        }
        view_.ShowFrame();
        player_->Messages().command(key.command == Command::PrevSong ? win::player::kPrevious
                                                                     : win::player::kNext);
        return;
    case Command::VolUp:
    case Command::VolDown:
        StepVolume(key.command == Command::VolUp);
        return;
    case Command::Enter:
        Enter();
        return;
    case Command::Up:
    case Command::Down:
    case Command::Right:
    case Command::Left:
        view_.ShowFrame();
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

// The player steps its volume and the slider follows, unless at the end of the scale.
void Controller::StepVolume(bool up) {
    if (!model_.StepVolume(up))
        return;
    player_->Messages().command(up ? win::player::kVolumeUp : win::player::kVolumeDown);
    view_.ShowVolume(model_.Volumelevel);
}

void Controller::JumptoPos() {
    const browser::Jump jump = browser::JumpFor(model_.JumpString.text(), model_.PlayList1.count());
    if (jump.kind == browser::Jump::Kind::None)
        return;
    // A typed 0 names no song: it is no request and goes to the player as it is.
    const library::Position entry = browser::JumpEntry(jump, model_.PlayList1.count());
    if (entry >= 0 && !ChooseSong(entry))
        return; // it waits in the queue, or was refused
    const library::PlayerSenders player = player_->Messages();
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
    FollowSongChange(player_->Title(), player.user(0, win::player::kCurrent));
}

} // namespace kj
