// Random play: the pool of song numbers not chosen yet lives in RandomList.
#include "Form1.h"

namespace kj {

// Copies RandomList into a pool and lets library::GetRandomSong draw from it through the hooks.
// RandomList is then rebuilt from whatever the pool holds afterward.
void Form1::GetRandomSong() {
    library::RandomPool pool;
    pool.reserve(std::size_t(RandomList.count()));
    for (int i = 0; i < RandomList.count(); ++i)
        pool.push_back(RandomList.item(i));

    // The hooks send player messages, move the page start, and put the frame on card 0 with its
    // captions as now playing and the frame-hiding timer enabled.
    library::RandomSongHooks hooks;
    hooks.send.user = [this](std::int64_t w, std::int64_t command) { return SendUser(w, command); };
    hooks.send.command = [this](std::int64_t id) { SendCommand(id); };
    hooks.setPageStart = [this](library::Position p) { PlayList1.setCurrentIndex(int(p)); };
    hooks.showCardZero = [this] {
        MoveCursor(0);
        CurrentCard = 0;
        SongNP.setCaption(lblSong[0].caption());
        ArtistNP.setCaption(lblArtist[0].caption());
        timKillcursor.setEnabled(true);
    };
    library::GetRandomSong(pool, PlayList1.count(), uniform_, hooks);

    RandomList.clear();
    for (std::string& number : pool)
        RandomList.addItem(std::move(number));
}

} // namespace kj
