// The now-playing poll: a round of questions asked at each tick, and what its reply decides:
// the playing state and sound output noted on the status line, a song change followed, the time
// and format shown, and the song that follows one that ends.
#include "jukebox/controller/Controller.h"
#include "jukebox/winamp/status/StatusText.h"

#include <utility>

namespace kj {

void Controller::PollTick() {
    polling_ = true; // the poll's timer is on
    ShowIndexProgress();
    // A song change the page waited with is followed once the keys have rested.
    if (pendingFollow_ && !finder_.Open() &&
        clock_() - lastKeyAt_ >= std::chrono::duration<double>(settings_.followDelaySeconds))
        FollowSongChange(model_.OldTitle.text(), *std::exchange(pendingFollow_, std::nullopt));
    if (player_->Polling())
        return;
    const auto now = std::chrono::steady_clock::now();
    pollAskedAt_ = now;
    const bool askSound = now - soundAsked_ >= std::chrono::seconds(1);
    if (askSound)
        soundAsked_ = now;
    const bool handed = handedOver_.has_value();
    const bool songEnd = RandomAtSongEnd() || !model_.venue.Queue().Requests().empty() || handed;
    player_->Poll({0, model_.OldTitle.text(), playState_, elapsed_, songEnd, askSound, handed});
}

void Controller::OnPoll(const winamp::PollQuery& query, const winamp::PollReply& reply) {
    playerAnswered_ = reply.answered;
    if (!polling_ || shutDown_)
        return; // the poll was switched off while the round was under way
    if (!reply.answered) {
        // A player that is only slow is asked again by the next round; one that has gone ends
        // the run: closing the view runs the shutdown.
        if (!reply.gone)
            return;
        polling_ = false;
        view_.StopPolling();
        view_.Close();
        return;
    }
    if (reply.current)
        playerCurrent_ = *reply.current;
    // A song started here while the round was under way: its title is the one to compare with,
    // and the next round brings it.
    if (query.title != model_.OldTitle.text())
        return;

    // The playing state shows on the status line when playing halts and goes when it resumes.
    const std::int64_t state = reply.state;
    if (const auto note = status::PlayStateNote(playState_, state, status_))
        ShowStatus(*note);
    playState_ = state;

    // Whether the sound reaches a real output: asked at most once a second.
    if (reply.soundOutput)
        if (const auto note = status::SoundOutputNote(*reply.soundOutput, status_))
            ShowStatus(*note);

    if (reply.title != model_.OldTitle.text())
        SongChanged(reply.title, reply.current.value_or(-1));

    const double t = double(reply.positionMs) / 1000;
    playedSeconds_ = t;
    if (std::string elapsed = status::ElapsedText(t); elapsed != elapsed_) {
        elapsed_ = std::move(elapsed);
        view_.ShowElapsed(elapsed_);
    }

    if (reply.format) {
        const auto& [kHz, kbps, channels] = *reply.format;
        if (const auto format = status::StreamFormatText(kHz, kbps, channels))
            view_.ShowFormat(*format);
    }

    // A song handed over follows in the player, unless the player has let it go (a stop, a song
    // chosen, a file it cannot open); else it may be the moment to hand one over.
    if (handedOver_ && reply.handedOver && *reply.handedOver != handedOver_->entry + 1)
        WithdrawHandOver(*reply.handedOver != 0);
    if (!handedOver_)
        HandOverNextSong(t, reply.lengthSeconds, state);
    if (handedOver_)
        return;

    // Just before the song ends the first request follows it, else (with shuffle or the venue's
    // fill) a random song. A player that has stopped (the end of its playlist) takes the next
    // request at once.
    const bool ends =
        t > 0 && reply.lengthSeconds && status::EndOfSong(t, *reply.lengthSeconds, true);
    if ((ends || state == status::kStopped) && PlayNextRequest())
        return;
    if (RandomAtSongEnd() && ends)
        GetRandomSong();
}

// A round that has waited longer than this is a player that has stopped answering.
bool Controller::PlayerAnswers() const {
    constexpr auto kAnswerWithin = std::chrono::milliseconds(250);
    return playerAnswered_ &&
           !(player_->Polling() && std::chrono::steady_clock::now() - pollAskedAt_ > kAnswerWithin);
}

// With "FollowDelaySeconds" a guest choosing keeps the page: a key pressed within that time
// holds the change back until the keys rest. The finder's list is never moved; closing it shows
// the library's page where it was.
void Controller::SongChanged(const std::string& title, std::int64_t p) {
    const bool keysBusy =
        clock_() - lastKeyAt_ < std::chrono::duration<double>(settings_.followDelaySeconds);
    const bool followNow = !keysBusy && !finder_.Open();
    SettleHandOver(p, !followNow);
    if (followNow) {
        pendingFollow_.reset();
        FollowSongChange(title, p);
        return;
    }
    model_.OldTitle = title;
    if (p >= 0)
        playerCurrent_ = p;
    if (p >= 0 && p < model_.PlayList1.count()) {
        ShowEntryAsPlaying(p);
        ShowCoversOf(model_.PlayList1.item(int(p)));
    }
    if (!finder_.Open())
        pendingFollow_ = p;
}

// The song has changed (or at least its title): the page starts at it, the frame goes to card 0
// and the now-playing lines and covers show it.
void Controller::FollowSongChange(const std::string& title, std::int64_t p) {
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
