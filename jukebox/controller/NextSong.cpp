// The song that follows, handed to the player early ("HandOverEarly"): decided a few seconds
// before the end by the rules of the end of a song (the first request, else a random song), and
// played by the player next in place of its playlist's next, so that it crossfades or follows
// without a gap. The queue and the random pool follow what the player makes of it: a request
// leaves the queue when it begins, a random song that does not play goes back into the pool.
#include "jukebox/controller/Controller.h"
#include "jukebox/winamp/status/StatusText.h"
#include "platform/messages/PlayerMessageTable.h"

#include <utility>

namespace kj {

void Controller::HandOverNextSong(double seconds, std::optional<std::int64_t> lengthSeconds,
                                  std::int64_t state) {
    if (!settings_.handOverEarly || handedOver_ || !lengthSeconds || !(seconds > 0) ||
        state != status::kPlaying)
        return;
    switch (status::HandOverMomentAt(seconds, *lengthSeconds, settings_.playerCrossfadeSeconds)) {
    case status::HandOverMoment::Early:
        handOverTriedFor_.reset(); // a song played again from its start is tried again
        return;
    case status::HandOverMoment::Late:
        return;
    case status::HandOverMoment::Now:
        break;
    }
    const auto& requests = model_.venue.Queue().Requests();
    if (handOverTriedFor_ == model_.OldTitle.text() || (requests.empty() && !RandomAtSongEnd()))
        return; // without a request or random play the player's own next follows, as always
    handOverTriedFor_ = model_.OldTitle.text();
    if (!requests.empty())
        handedOver_ = HandedOver{requests.front().entry, true};
    else if (const auto entry = DrawRandomSong())
        handedOver_ = HandedOver{*entry, false};
    else
        return;
    // Any other reply (0 from a player that does not know the message): the song is started at
    // the end, as without the setting.
    if (player_->Messages().user(handedOver_->entry, win::player::kHandOver) != 1)
        WithdrawHandOver(false);
}

void Controller::WithdrawHandOver(bool tellPlayer) {
    if (!handedOver_)
        return;
    const HandedOver handed = *std::exchange(handedOver_, std::nullopt);
    if (!handed.request) {
        library::RandomPool pool = model_.RandomList.takeItems();
        library::PutBack(pool, handed.entry);
        model_.RandomList.setItems(std::move(pool));
    }
    if (tellPlayer)
        player_->Messages().user(-1, win::player::kHandOver);
}

void Controller::SettleHandOver(std::int64_t current, bool showPlaces) {
    if (!handedOver_)
        return;
    if (current != handedOver_->entry) {
        WithdrawHandOver(true);
        return;
    }
    const HandedOver handed = *std::exchange(handedOver_, std::nullopt);
    const auto& requests = model_.venue.Queue().Requests();
    if (handed.request && !requests.empty() && requests.front().entry == handed.entry) {
        model_.venue.NextRequest();
        VenueChanged(showPlaces);
    }
}

void Controller::CheckHandOver() {
    if (!handedOver_)
        return;
    const auto& requests = model_.venue.Queue().Requests();
    const bool stands = handedOver_->request
                            ? !requests.empty() && requests.front().entry == handedOver_->entry
                            : RandomAtSongEnd();
    if (stands)
        return;
    WithdrawHandOver(true);
    handOverTriedFor_.reset(); // the next round decides again
}

} // namespace kj
