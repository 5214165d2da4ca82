// Winamp link: messages to the player's window, and the poll that follows what it plays. The
// poll's exchanges run on a thread of their own; what they bring back is shown here.
#include "jukebox/Form1.h"
#include "jukebox/winamp/PlayerLink.h"
#include "jukebox/winamp/status/StatusText.h"

#include <chrono>

namespace kj {
namespace {

// True when the caption changed; an unchanged text is not laid out and drawn again.
bool SetCaption(Label& label, const std::string& text) {
    const QString caption = QString::fromStdString(text);
    if (label.caption() == caption)
        return false;
    label.setCaption(caption);
    return true;
}

} // namespace

// One tick of the poll: a round of exchanges is asked for, unless one is still under way; a
// round with something to show comes back to ShowPoll.
void Form1::on_Update_timeout() {
    if (player_->Polling())
        return;
    const auto now = std::chrono::steady_clock::now();
    pollAskedAt_ = now;
    const bool askSound = now - soundAsked_ >= std::chrono::seconds(1);
    if (askSound)
        soundAsked_ = now;
    const bool songEnd = RandomAtSongEnd() || !model_.venue.Queue().Requests().empty();
    player_->Poll({0, model_.OldTitle.text(), playState_, screen_.lblStatus.caption().toStdString(),
                   songEnd, askSound});
}

void Form1::ShowPoll(const winamp::PollQuery& query, const winamp::PollReply& reply) {
    playerAnswered_ = reply.answered;
    if (!screen_.Update.enabled() || shutDown_)
        return; // the poll was switched off while the round was under way
    if (!reply.answered) {
        // A player that is only slow is asked again by the next round; one that has gone ends
        // the run: closing the window runs the shutdown.
        if (!reply.gone)
            return;
        screen_.Update.setEnabled(false);
        close();
        return;
    }
    if (reply.current)
        playerCurrent_ = *reply.current;
    // The window started a song itself while the round was under way: its title is the one to
    // compare with, and the next round brings it.
    if (query.title != model_.OldTitle.text())
        return;

    // The playing state shows in lblstatus2 when playing halts and goes when it resumes.
    const std::int64_t state = reply.state;
    if (const auto note = status::PlayStateNote(playState_, state, StatusShown()))
        ShowStatus(*note);
    playState_ = state;

    // Whether the sound reaches a real output: asked at most once a second.
    if (reply.soundOutput)
        if (const auto note = status::SoundOutputNote(*reply.soundOutput, StatusShown()))
            ShowStatus(*note);

    if (reply.title != model_.OldTitle.text())
        FollowSongChange(reply.title, reply.current.value_or(-1));

    const double t = double(reply.positionMs) / 1000;
    SetCaption(screen_.lblStatus, status::ElapsedText(t));

    if (reply.format) {
        const auto& [kHz, kbps, channels] = *reply.format;
        if (const auto format = status::StreamFormatText(kHz, kbps, channels))
            SetCaption(screen_.lblBitRate, *format);
    }

    // Just before the song ends the first request follows it, else (with shuffle or the venue's
    // fill) a random song.
    // A player that has stopped (the end of its playlist) takes the next request at once.
    const bool ends =
        t > 0 && reply.lengthSeconds && status::EndOfSong(t, *reply.lengthSeconds, true);
    if ((ends || state == status::kStopped) && PlayNextRequest())
        return;
    if (RandomAtSongEnd() && ends)
        GetRandomSong();
}

// Whether the player answered its last round in time: a round that has waited longer than this
// is a player that has stopped answering.
bool Form1::PlayerAnswers() const {
    constexpr auto kAnswerWithin = std::chrono::milliseconds(250);
    return playerAnswered_ &&
           !(player_->Polling() && std::chrono::steady_clock::now() - pollAskedAt_ > kAnswerWithin);
}

// The song has changed (or at least its title): the page starts at it, the frame goes to card 0
// and the now-playing lines and covers show it.
void Form1::FollowSongChange(const std::string& title, std::int64_t p) {
    model_.OldTitle = title;
    if (p >= 0)
        playerCurrent_ = p;
    // An entry the playlist does not hold (the player's list changed behind our back) cannot
    // start the page; the page stays.
    if (p >= 0 && p < model_.PlayList1.count())
        model_.PlayList1.setCurrentIndex(int(p));
    ShowPageStartAsPlaying();
    if (model_.PageStart() >= 0)
        ShowCoversOf(model_.PlayList1.item(int(model_.PageStart())));
}

} // namespace kj
