// Winamp link: messages to the player's window, and the poll that follows what it plays.
#include "Form1.h"
#include "jukebox/winamp/status/StatusText.h"
#include "messages/PlayerMessages.h"
#include "messages/WindowMessages.h"
#include "messages/WireFormat.h"

#include <algorithm>
#include <chrono>

namespace kj {
namespace {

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

// One tick of the poll.
void Form1::on_Update_timeout() {
    const auto hwnd = win::HWND(WinAMPhWnd);
    if (!win::IsWindow(hwnd)) {
        // The player has gone: closing the window runs the shutdown.
        Update.setEnabled(false);
        close();
        return;
    }

    const library::PlayerMessages player = Winamp();

    // The playing state shows in lblstatus2 when playing halts and goes when it resumes.
    const std::int64_t state = player.user(0, win::player::kPlaying);
    const bool stateChanged = state != playState_;
    if (const auto note =
            status::PlayStateNote(playState_, state, lblstatus2.caption().toStdString()))
        lblstatus2.setCaption(QString::fromStdString(*note));
    playState_ = state;

    // Whether the sound reaches a real output: asked at most once a second.
    if (const auto now = std::chrono::steady_clock::now();
        now - soundAsked_ >= std::chrono::seconds(1)) {
        soundAsked_ = now;
        if (const auto note = status::SoundOutputNote(player.user(0, win::player::kSoundOutput),
                                                      lblstatus2.caption().toStdString()))
            lblstatus2.setCaption(QString::fromStdString(*note));
    }

    const std::string title = PollTitle(hwnd);
    const bool songChanged = title != OldTitle.text();
    if (songChanged)
        FollowSongChange(title);

    const double t = double(player.user(0, win::player::kPosition)) / 1000;
    const bool newSecond = SetCaption(lblStatus, status::ElapsedText(t));

    // The stream format is asked for when the song or the state changes and once a second while
    // playing (a variable bit rate moves with the music), not on every tick: three exchanges
    // less per tick keep the poll within 1 % of a core.
    if (songChanged || stateChanged || newSecond) {
        if (const auto format = status::StreamFormatText(player.user(0, win::player::kStreamInfo),
                                                         player.user(1, win::player::kStreamInfo),
                                                         player.user(2, win::player::kStreamInfo)))
            SetCaption(lblBitRate, *format);
    }

    // The song's length matters only for the random next song, so it is asked for only then.
    if (Shuffle && t > 0 && status::EndOfSong(t, player.user(1, win::player::kPosition), true))
        GetRandomSong();
}

// The song has changed (or at least its title): the page starts at it, the frame goes to card 0
// and the now-playing lines and covers show it.
void Form1::FollowSongChange(const std::string& title) {
    OldTitle = title;
    const library::PlayerMessages player = Winamp();
    // An entry the playlist does not hold (the player's list changed behind our back) cannot
    // start the page; the page stays.
    const std::int64_t p = player.user(0, win::player::kCurrent);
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
