// Winamp link: messages to the player's window, and the poll that follows what it plays.
#include "Form1.h"
#include "jukebox/winamp/status/StatusText.h"
#include "messages/WindowMessages.h"
#include "messages/WireFormat.h"

#include <algorithm>

namespace kj {
namespace {

constexpr std::int64_t kPlayState = 104, kPosition = 105, kCurrentEntry = 125, kStreamInfo = 126;

// The player's window title, read in one exchange: the poll has just seen the window answer, and
// no title is longer than one message can carry. Empty when the window is gone.
std::string PollTitle(win::HWND hwnd) {
    static std::string buffer(wire::kMaxPayload + 1, '\0');
    const int length = win::GetWindowTextA(hwnd, buffer.data(), int(buffer.size()));
    return buffer.substr(0, std::size_t(std::max(length, 0)));
}

// True when the caption changed; an unchanged text is not laid out and drawn again.
bool SetCaption(Label& label, const std::string& text) {
    const QString caption = QString::fromStdString(text);
    if (label.caption() == caption)
        return false;
    label.setCaption(caption);
    return true;
}

} // namespace

std::int64_t Form1::SendUser(std::int64_t wParam, std::int64_t command) {
    return win::SendMessageA(win::HWND(WinAMPhWnd), win::WM_USER, win::WPARAM(wParam),
                             win::LPARAM(command));
}

void Form1::SendCommand(std::int64_t id) {
    win::SendMessageA(win::HWND(WinAMPhWnd), win::WM_COMMAND, win::WPARAM(id), 0);
}

// One tick of the poll.
void Form1::on_Update_timeout() {
    const auto hwnd = win::HWND(WinAMPhWnd);
    if (!win::IsWindow(hwnd)) {
        // The player has gone: closing the window runs the shutdown.
        Update.setEnabled(false);
        close();
        return;
    }

    // The playing state shows in lblstatus2 when playing halts and goes when it resumes.
    const std::int64_t state = SendUser(0, kPlayState);
    const bool stateChanged = state != playState_;
    if (const auto note =
            status::PlayStateNote(playState_, state, lblstatus2.caption().toStdString()))
        lblstatus2.setCaption(QString::fromStdString(*note));
    playState_ = state;

    const std::string title = PollTitle(hwnd);
    const bool songChanged = title != OldTitle.text();
    if (songChanged)
        FollowSongChange(title);

    const double t = double(SendUser(0, kPosition)) / 1000;
    const bool newSecond = SetCaption(lblStatus, status::ElapsedText(t));

    // The stream format is asked for when the song or the state changes and once a second while
    // playing (a variable bit rate moves with the music), not on every tick: three exchanges
    // less per tick keep the poll within 1 % of a core.
    if (songChanged || stateChanged || newSecond) {
        if (const auto format = status::StreamFormatText(
                SendUser(0, kStreamInfo), SendUser(1, kStreamInfo), SendUser(2, kStreamInfo)))
            SetCaption(lblBitRate, *format);
    }

    // The song's length matters only for the random next song, so it is asked for only then.
    if (Shuffle && t > 0 && status::EndOfSong(t, SendUser(1, kPosition), true))
        GetRandomSong();
}

// The song has changed (or at least its title): the page starts at it, the frame goes to card 0
// and the now-playing lines and covers show it.
void Form1::FollowSongChange(const std::string& title) {
    OldTitle = title;
    // An entry the playlist does not hold (the player's list changed behind our back) cannot
    // start the page; the page stays.
    const std::int64_t p = SendUser(0, kCurrentEntry);
    if (p >= 0 && p < PlayList1.count())
        PlayList1.setCurrentIndex(int(p));
    MoveCursor(0);
    CurrentCard = 0;
    SongNP.setCaption(lblSong[0].caption());
    ArtistNP.setCaption(lblArtist[0].caption());
    timKillcursor.setEnabled(true);
    if (PageStart() >= 0)
        ShowCoversOf(PlayList1.item(int(PageStart())));
}

} // namespace kj
