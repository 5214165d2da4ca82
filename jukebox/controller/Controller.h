// The jukebox's one controller: every input (a key, a click on a card, a tick and a reply of the
// poll, the boot, the shutdown) comes here as one of the jukebox's verbs, changes the model, talks
// to the player through its link, keeps the files, and says what to show through the view.
#pragma once

#include "jukebox/browser/cards/CardTags.h"
#include "jukebox/browser/keys/HeldKey.h"
#include "jukebox/browser/keys/KeyDispatch.h"
#include "jukebox/controller/JukeboxView.h"
#include "jukebox/index/LibraryIndex.h"
#include "jukebox/library/BootProgress.h"
#include "jukebox/library/Position.h"
#include "jukebox/library/RandomPlay.h"
#include "jukebox/model/Jukebox.h"
#include "jukebox/search/Finder.h"
#include "jukebox/search/LetterGrid.h"
#include "jukebox/settings/JukeboxSettings.h"
#include "jukebox/settings/SessionStore.h"
#include "jukebox/winamp/PlayerLink.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kj {

class Controller {
public:
    // `programFolder` holds "jukebox.ini", read here once, and the state files. Without `start`
    // nothing is saved at the shutdown (a jukebox built for its look alone).
    Controller(JukeboxView& view, std::unique_ptr<winamp::PlayerLink> player,
               std::filesystem::path programFolder, bool start);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    Jukebox& Model() { return model_; }
    const Jukebox& Model() const { return model_; }
    winamp::PlayerLink& Player() { return *player_; }
    const std::filesystem::path& ProgramFolder() const { return programFolder_; }
    std::filesystem::path SettingsPath() const { return session_.SettingsPath(); }
    // "jukebox.ini" as read when the jukebox was made.
    const JukeboxSettings& Settings() const { return settings_; }
    // The state kept from one run to the next beside the program.
    const SessionStore& Session() const { return session_; }

    // ---- Start-up and shutdown (Boot.cpp) ----------------------------------------------------
    // The player's folder and the key map read, and the player found or started; false (after
    // saying so) when the player's folder holds no player.
    bool Connect();
    // What the look's settings decide beyond the look: the random pool, the tags read, the
    // start-up volume.
    void Prepare();
    // The boot: the library built and handed to the player, the venue, the first page, the last
    // run's state, the poll and the visualizer started.
    void Boot();
    // Restores the song, shuffle, volume and visualizer mode the last shutdown saved.
    void SearchForFirstSong();
    // Runs once: the state saved, the player told to write its playlist and close.
    void Shutdown();
    bool ShutDown() const { return shutDown_; }

    // ---- Keys and clicks (Keys.cpp, Cards.cpp) ---------------------------------------------
    void KeyDown(int virtualKey, std::uint32_t time, bool autoRepeat);
    void KeyUp(int virtualKey, std::uint32_t time);
    // One command; a coin key's repeats are no coins.
    void Press(const browser::KeyCommand& key, std::uint32_t time = 0, bool autoRepeat = false);
    // A click on card `card`: selects it and plays it (or queues it).
    void ClickCard(int card);
    // The enter command: the frame shows and the selected card plays (or is queued).
    void Enter();
    // Plays the entry whose number was typed.
    void JumptoPos();
    // The covers of the song file `songPath` go to the view.
    void ShowCoversOf(const std::string& songPath);

    // ---- Finding a song (Find.cpp) ----------------------------------------------------------
    // The search line and browse ask the jukebox's own index ("Index=1"), or `catalog` once
    // given here. With neither their keys only say so on the status line.
    void UseCatalog(const index::Catalog* catalog) { catalog_ = catalog; }
    // The search line and browse: what they list replaces the page until they close.
    const search::Finder& Finder() const { return finder_; }
    // The letter grid, and whether it shows.
    const search::LetterGrid& Grid() const { return grid_; }
    bool GridShown() const { return gridShown_; }
    // A touch on place `place` of the letter grid: as enter on it.
    void TouchGrid(int place);

    // ---- Time ------------------------------------------------------------------------------
    // The clock that times the keys for "FollowDelaySeconds"; tests set their own.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    // ---- The poll (Poll.cpp) -----------------------------------------------------------------
    // A tick of the poll's timer: a round is asked unless one is under way.
    void PollTick();
    // A round's reply, with the query it answered.
    void OnPoll(const winamp::PollQuery& query, const winamp::PollReply& reply);
    // Whether the player answered its last round in time.
    bool PlayerAnswers() const;

    // ---- The status line -----------------------------------------------------------------------
    const std::string& Status() const { return status_; }
    const std::string& Elapsed() const { return elapsed_; }
    void ShowStatus(const std::string& text, StatusFor lasts = StatusFor::Shown);
    // The status timer ran out: the message goes.
    void StatusExpired() { ShowStatus({}); }

    // ---- Library and random play (Library.cpp) --------------------------------------------
    // Plays a random song from the pool (refilled from the playlist when empty), the page on it.
    void GetRandomSong();
    const std::vector<std::string>& Extensions() const { return extPatterns_; }
    const std::vector<std::string>& MusicFolders() const { return musicDirs_; }

    // ---- Venue (Venue.cpp) -----------------------------------------------------------------
    // "Queue", "MaxQueue", "Credits", "SongsPerCoin", "FillWithRandom" read; the last run's
    // waiting requests and credits restored.
    void SetUpVenue();
    // A chosen song: true when it is to play at once; else it waits or was refused (said why).
    bool ChooseSong(library::Position entry);
    bool PlayNextRequest();
    bool RandomAtSongEnd() const;

    // ---- Requests from elsewhere: the phone page (Remote.cpp) --------------------------------
    // A song asked for by its path in the playlist, under the venue's rules as a key is: it waits,
    // or plays at once (the page following it), or is refused; its refusal is the caller's to
    // tell, not the screen's. None when the playlist does not hold it. `paidElsewhere`: a
    // guest's ration pays for it instead of the jukebox's credits.
    std::optional<venue::Choice> RequestSong(const std::string& path, bool paidElsewhere);
    // The staff's verbs: the next song as the next-song key plays it; a request taken out of the
    // queue (false when none waits at `place`); the queue emptied; credits given (false when
    // credits are off).
    void SkipSong();
    bool RemoveRequest(std::size_t place);
    void ClearRequests();
    bool GiveCredits(std::int64_t count);
    // What the poll saw last: the player's entry and state, and how far into the song it is.
    struct Playing {
        std::int64_t entry = 0;
        std::int64_t state = 0; // 1 playing, 3 paused, else stopped
        double seconds = 0;
    };
    Playing NowPlaying() const { return {playerCurrent_, playState_, playedSeconds_}; }

    // ---- The library's index (Index.cpp) ---------------------------------------------------
    // The index's queries: null without "Index=1". Before the first sync has opened the index
    // every query answers nothing.
    const index::Catalog* Catalog() const { return index_.get(); }

private:
    // Keys.cpp
    void RunCommand(const browser::KeyCommand& key);
    void StepVolume(bool up);
    // Cards.cpp
    void RebuildPage();
    void PlayCard(int card);
    // The playlist entry card `card` plays, none for an empty card or one that is no song.
    std::optional<library::Position> EntryOnCard(int card) const;
    void ShowCardAsPlaying(int card);
    void ShowSelectedAsPlaying(library::Position entry);
    // The now-playing lines read from entry `entry`'s song, while the cards show something else.
    void ShowEntryAsPlaying(library::Position entry);
    void ShowPageStartAsPlaying();
    // Poll.cpp
    void FollowSongChange(const std::string& title, std::int64_t current);
    // A song change the poll saw: followed now, or once the keys have rested.
    void SongChanged(const std::string& title, std::int64_t current);
    // Find.cpp
    // A key typed on the search line or a letter jump in browse; false for a key that is none.
    bool TypeKey(int virtualKey);
    // The finder's share of a command; false for one it leaves to the library.
    bool RunOnFinder(const browser::KeyCommand& key);
    void OpenFinder(bool browse);
    void CloseFinder();
    void ShowFinderPage();
    void ShowFinderLine();
    void ChooseOnGrid(char key);
    // The grid as it is (hidden unless shown); with "LetterGridHints" its letters that would
    // find nothing after what is typed are dimmed.
    void ShowGrid();
    void LightGrid();
    void ShowTypedNumber();
    const index::Catalog* Searched() const { return catalog_ ? catalog_ : Catalog(); }
    // Library.cpp
    // A random song drawn from the pool (refilled from the playlist when empty), not played.
    std::optional<library::Position> DrawRandomSong();
    bool BuildLibrary();
    void AddSongsToWinamp(const std::vector<std::string>& songs);
    void GetM3UFile();
    void ShowEmptyLibrary();
    // NextSong.cpp
    // With "HandOverEarly", at its moment: the first request, else a random song, handed to the
    // player to follow the song that plays. A player that does not take it gets nothing more.
    void HandOverNextSong(double seconds, std::optional<std::int64_t> lengthSeconds,
                          std::int64_t state);
    // The song handed over is not to follow after all: a random song's number goes back into
    // the pool, and, with `tellPlayer`, the player lets it go.
    void WithdrawHandOver(bool tellPlayer);
    // The song has changed while one was handed over: the handed song has begun (a request
    // leaves the queue, the cards showing the places again with `showPlaces`), or another one
    // has, and the hand-over is withdrawn.
    void SettleHandOver(std::int64_t current, bool showPlaces);
    // After a change of the queue or of shuffle: a song handed over that the rules would not
    // choose now (a request no longer first, a random song with shuffle and the fill off) is
    // withdrawn, to be decided again.
    void CheckHandOver();
    // Venue.cpp
    void InsertCoin();
    void VenueChanged(bool showPlaces);
    std::optional<library::Position> PlayingEntry() const;
    // Index.cpp
    void StartIndex();
    void ShowIndexProgress();

    JukeboxView& view_;
    std::unique_ptr<winamp::PlayerLink> player_;
    std::filesystem::path programFolder_;
    bool start_;
    JukeboxSettings settings_;
    SessionStore session_;
    Jukebox model_;
    bool shutDown_ = false;

    std::string status_;  // the status message, empty for none
    std::string elapsed_; // the playing time shown
    browser::HeldKey coinKey_;
    browser::CardTags cardTags_;

    std::vector<std::string> extPatterns_;
    std::vector<std::string> musicDirs_;
    bool batchHandOver_ = false;
    std::optional<library::BootProgress> bootProgress_;
    library::UniformSource uniform_;

    // The poll: the player's state at the last round (playing at start), when a round and the
    // sound output were last asked, whether it answered, and its entry at the last song change
    // (the poll's, or one the jukebox started itself).
    bool polling_ = false;
    std::int64_t playState_ = 1;
    std::chrono::steady_clock::time_point pollAskedAt_;
    std::chrono::steady_clock::time_point soundAsked_;
    bool playerAnswered_ = true;
    std::int64_t playerCurrent_ = 0;
    double playedSeconds_ = 0;

    // "HandOverEarly": the song handed to the player to follow the one playing (the first
    // request, else a random song whose number is out of the pool until it plays), and the
    // title of the song it was tried for last: one try a song, so that a player that lets it go
    // (a file it cannot open) is not handed one again and again.
    struct HandedOver {
        library::Position entry = 0;
        bool request = false;
    };
    std::optional<HandedOver> handedOver_;
    std::optional<std::string> handOverTriedFor_;

    // Finding a song: the index, what the finder lists, the library's selected card underneath,
    // the letter grid (shown until a keyboard's letter shows there is a keyboard).
    const index::Catalog* catalog_ = nullptr;
    search::Finder finder_;
    search::PlaylistEntries entries_;
    std::int16_t libraryCard_ = 0;
    search::LetterGrid grid_;
    bool gridShown_ = false, keyboardSeen_ = false;

    // The keys' last moment, and a song change the page has not followed yet.
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::time_point lastKeyAt_;
    std::optional<std::int64_t> pendingFollow_;

    // The index with its worker (after the boot has started the first song), the status text it
    // took over, the progress it showed there last, and whether it has finished.
    std::unique_ptr<index::LibraryIndex> index_;
    std::string statusBeforeIndex_, indexShown_;
    bool indexDone_ = false;
};

} // namespace kj
