// The whole jukebox for a while: booted against a really started winamp.exe on sixteen songs of
// 2 to 2.7 seconds, shuffle on, the capture running, and random presses of every
// configured key. Every song change of the player must show on the screen, a song that ends must
// be followed by a random one, songs must keep changing, the window must keep answering keys and
// the capture must keep running.
//   KJ_SOAK_SECONDS   how long the keys are pressed (default 30)
//   KJ_SOAK_SEED      the seed of the key draws (default a fresh one, printed)
// Resident memory is sampled and printed; scripts/soak.sh judges it on long runs.
#include "jukebox/Form1.h"
#include "tests/soak/SoakLibrary.h"
#include "tests/support/OffscreenApp.h"
#include "tests/support/PlayerProcess.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kj::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The key map of the run: each command's setting, its key code, and the key that gives it.
struct Key {
    const char* setting;
    int code;
    int qtKey;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
const Key kUp{"uiup", 38, Qt::Key_Up}, kDown{"uidown", 40, Qt::Key_Down},
    kLeft{"uileft", 37, Qt::Key_Left}, kRight{"uiright", 39, Qt::Key_Right},
    kNextPage{"uinextpage", 34, Qt::Key_PageDown}, kPrevPage{"uiprevpage", 33, Qt::Key_PageUp},
    kEnter{"enter/play", 13, Qt::Key_Return}, kEscape{"escape/cancel", 27, Qt::Key_Escape},
    kCall{"callbutton", 74, Qt::Key_J}, kVolUp{"volup", 107, Qt::Key_Plus, Qt::KeypadModifier},
    kVolDown{"voldown", 109, Qt::Key_Minus, Qt::KeypadModifier}, kNext{"nextsong", 78, Qt::Key_N},
    kPrev{"prevsong", 66, Qt::Key_B}, kVis{"vistoggle", 86, Qt::Key_V},
    kPause{"pause", 80, Qt::Key_P}, kShuffle{"shuffle", 83, Qt::Key_S},
    kRepeat{"repeat", 82, Qt::Key_R};
const Key* const kKeyMap[] = {&kUp,    &kDown,   &kLeft,  &kRight,   &kNextPage, &kPrevPage,
                              &kEnter, &kEscape, &kCall,  &kVolUp,   &kVolDown,  &kNext,
                              &kPrev,  &kVis,    &kPause, &kShuffle, &kRepeat};

// Random presses outside number entry, by weight: mostly browsing, now and then a command that
// changes the song or the player's state, rarely enough that most songs play to their end.
const std::pair<const Key*, int> kDraws[] = {
    {&kUp, 8},    {&kDown, 8},  {&kLeft, 6},    {&kRight, 6},  {&kNextPage, 6}, {&kPrevPage, 6},
    {&kEnter, 2}, {&kNext, 1},  {&kPrev, 1},    {&kCall, 2},   {&kVolUp, 4},    {&kVolDown, 4},
    {&kVis, 4},   {&kPause, 1}, {&kShuffle, 1}, {&kRepeat, 2},
};

constexpr auto kTick = 60ms;              // one look at the player and the screen
constexpr auto kKeyEvery = 200ms;         // the user's pace: at most one key
constexpr auto kFollowLimit = 1500ms;     // a change must be on the screen by then, before the next
constexpr auto kAnswerLimit = 2s;         // a key must reach the window by then
constexpr auto kQuietLimit = 20s;         // the longest time without a song change
constexpr double kEndMargin = 0.4;        // no key this close to a song's end (seconds)
constexpr double kChangesPerSecond = 0.2; // a song lasts 2 s: at least one change per 5 s

long VmRssKb(const std::string& status) {
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Counts the key presses that reach the window, and when the last one did.
class KeyCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            ++delivered;
            lastDelivered = Clock::now();
        }
        return false;
    }
    long delivered = 0;
    Clock::time_point lastDelivered;
};

class Soak : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("kj-soak-" + std::to_string(::getpid()));
        app_ = OffscreenApp(root_, "soak_test");
        app_->setQuitOnLastWindowClosed(false);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    static void TearDownTestSuite() {
        app_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void TearDown() override {
        form_.reset();
        if (HasFailure())
            std::fprintf(stderr, "player log:\n%s\n", player_.log().c_str());
    }

    static std::unique_ptr<QApplication> app_;
    static fs::path root_;
    PlayerProcess player_;
    std::unique_ptr<Form1> form_;
};
std::unique_ptr<QApplication> Soak::app_;
fs::path Soak::root_;

// The soak itself: one look at the player and the screen per tick, then at most one key, all
// from the event loop, beside the capture.
class Driver {
public:
    Driver(Form1& form, const PlayerProcess& player, std::vector<SoakSong> songs, double seconds)
        : form_(form), player_(player), seconds_(seconds) {
        // A failing run's keys are drawn again with its seed (KJ_SOAK_SEED).
        const char* seed = std::getenv("KJ_SOAK_SEED");
        const unsigned value =
            seed ? unsigned(std::strtoul(seed, nullptr, 10)) : std::random_device{}();
        rng_.seed(value);
        std::printf("soak: seed %u\n", value);
        for (SoakSong& song : songs)
            songs_[song.file] = std::move(song);
        warmUp_ = std::clamp(seconds / 6, 5.0, 120.0);
        form.installEventFilter(&keys_);
    }

    void tick() {
        const auto now = Clock::now();
        if (start_ == Clock::time_point{})
            start_ = lastChange_ = lastSample_ = now;
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        if (!form_.Visualizer().Capturing()) {
            ADD_FAILURE() << "the capture stopped after " << elapsed << " s";
            return finish();
        }
        quietest_ = std::max(quietest_, now - lastChange_);
        if (now - lastChange_ > kQuietLimit) {
            ADD_FAILURE() << "no song change for " << seconds(now - lastChange_) << " s at "
                          << elapsed << " s: " << describe();
            return finish();
        }
        if (posted_ > keys_.delivered && now - lastPost_ > kAnswerLimit) {
            ADD_FAILURE() << "the window stopped answering keys at " << elapsed << " s";
            return finish();
        }
        sampleMemory(elapsed, now);

        const std::int64_t state = player_.user(0, 104);
        lookAndPress(now, elapsed, state);
        noteBeforeNextLook(state);
    }

    // One look at the player and the screen, then a key unless the screen is catching up.
    void lookAndPress(Clock::time_point now, double elapsed, std::int64_t state) {
        const std::string title = player_.title();
        if (title != seenTitle_) {
            // A change the screen had not followed yet is judged before the next one replaces it.
            if (pending_ && now - changedAt_ > kFollowLimit)
                ADD_FAILURE() << "the screen did not follow \"" << seenTitle_ << "\" within "
                              << seconds(kFollowLimit) << " s: " << describe();
            if (pending_) {
                ++superseded_;
                std::printf("soak: \"%s\" replaced by \"%s\" after %.0f ms before the screen "
                            "showed it: %s\n",
                            seenTitle_.c_str(), title.c_str(), 1000 * seconds(now - changedAt_),
                            describe().c_str());
            }
            judgeSongEnd(title);
            seenTitle_ = title;
            lastChange_ = changedAt_ = now;
            pending_ = true;
            ++changes_;
        }
        if (pending_) {
            if (!followed(title)) {
                if (now - changedAt_ > kFollowLimit) {
                    ADD_FAILURE() << "the screen did not follow \"" << title << "\" within "
                                  << seconds(kFollowLimit) << " s: " << describe();
                    pending_ = false;
                }
                return; // the user waits for the screen to catch up
            }
            pending_ = false;
            ++followed_;
            slowestFollow_ = std::max(slowestFollow_, now - changedAt_);
        }
        if (elapsed >= seconds_)
            return quit();
        if (posted_ > keys_.delivered || now - lastPost_ < kKeyEvery)
            return; // the last key is still on its way, or was only just pressed
        if (state == 1) {
            const double t = player_.user(0, 105) / 1000.0, length = player_.user(1, 105);
            if (length - t < kEndMargin)
                return; // the song ends before the key lands: its change would race the key
        }
        press(next(state));
    }

    // A change with no key since the last look, shuffle on and the player playing is the end of
    // a song: the poll must have drawn the next song from the pool, not let the player go on in
    // playlist order.
    void judgeSongEnd(const std::string& title) {
        if (posted_ != postedAtNote_ || !allDelivered_ || !shuffleAtNote_ || !playingAtNote_)
            return;
        ++songEnds_;
        if (form_.Model().RandomList.count() != poolAtNote_) {
            ++randomEnds_;
            return;
        }
        std::printf("soak: \"%s\" ended with shuffle on and \"%s\" followed in playlist order\n",
                    seenTitle_.c_str(), title.c_str());
    }

    // The state a song end is judged against: taken after the tick's key, if any, was posted.
    void noteBeforeNextLook(std::int64_t state) {
        postedAtNote_ = posted_;
        allDelivered_ = keys_.delivered == posted_;
        shuffleAtNote_ = form_.Model().Shuffle;
        playingAtNote_ = state == 1;
        poolAtNote_ = form_.Model().RandomList.count();
    }

    bool done() const { return done_; }
    void report() const {
        const double growth = 100.0 * double(rssEnd_ - rssWarm_) / double(std::max(rssWarm_, 1L));
        std::printf("soak: seconds=%.0f song_changes=%ld followed=%ld superseded=%ld song_ends=%ld "
                    "random_after_end=%ld key_presses=%ld "
                    "slowest_follow_ms=%.0f longest_quiet_s=%.1f rss_warm_kb=%ld rss_end_kb=%ld "
                    "growth_pct=%.2f player_rss_warm_kb=%ld player_rss_end_kb=%ld\n",
                    seconds_, changes_, followed_, superseded_, songEnds_, randomEnds_, posted_,
                    1000 * seconds(slowestFollow_), seconds(quietest_), rssWarm_, rssEnd_, growth,
                    playerWarm_, playerEnd_);
        std::fflush(stdout);
    }

    long changes_ = 0, followed_ = 0, superseded_ = 0, posted_ = 0, visPresses_ = 0;
    long songEnds_ = 0, randomEnds_ = 0;
    KeyCounter keys_;

private:
    static double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

    // The song of the player's title ("N. ...": entry N - 1) is on the selected card, its title
    // and artist are in the now-playing lines, and the poll has noted the title.
    bool followed(const std::string& title) const {
        const std::int64_t entry = std::atoll(title.c_str()) - 1;
        if (entry < 0 || entry >= form_.Model().PlayList1.count())
            return form_.Model().OldTitle.text() == title; // not a song of the playlist
        const SoakSong& song =
            songs_.at(fs::path(form_.Model().PlayList1.item(int(entry))).filename());
        return form_.Model().OldTitle.text() == title &&
               form_.Model().PageStart() + form_.Model().CurrentCard == entry &&
               form_.View().SongNP.caption().toStdString() == song.title &&
               form_.View().ArtistNP.caption().toStdString() == song.artist;
    }

    std::string describe() const {
        return "player \"" + player_.title() + "\", OldTitle \"" + form_.Model().OldTitle.text() +
               "\", page start " + std::to_string(form_.Model().PageStart()) + ", card " +
               std::to_string(form_.Model().CurrentCard) + ", now playing \"" +
               form_.View().SongNP.caption().toStdString() + "\" / \"" +
               form_.View().ArtistNP.caption().toStdString() + "\"";
    }

    // The next key: the player is put back to playing and shuffle back on soon after they were
    // switched off, a number entry is finished, otherwise a random key of the map.
    const Key* next(std::int64_t state) {
        auto chance = [&](int percent) { return int(rng_() % 100) < percent; };
        if (state == 3 && chance(70))
            return &kPause;
        if (!form_.Model().Shuffle && chance(70))
            return &kShuffle;
        if (form_.Model().IsSearching) {
            if (digits_ < 2 && chance(75)) {
                ++digits_;
                return nullptr; // a digit
            }
            digits_ = 0;
            return chance(80) ? &kCall : &kEscape; // jump, or cancel
        }
        if (chance(3))
            return nullptr; // a digit outside number entry: dropped by the next call button
        int total = 0;
        for (const auto& [key, weight] : kDraws)
            total += weight;
        int pick = int(rng_() % unsigned(total));
        for (const auto& [key, weight] : kDraws)
            if ((pick -= weight) < 0)
                return key;
        return &kUp;
    }

    void press(const Key* key) {
        int qtKey = 0;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        if (key) {
            qtKey = key->qtKey, modifiers = key->modifiers;
            visPresses_ += key == &kVis;
        } else { // a digit, from the row or the keypad
            qtKey = Qt::Key_0 + int(rng_() % 10);
            modifiers = rng_() % 2 ? Qt::KeypadModifier : Qt::NoModifier;
        }
        QCoreApplication::postEvent(&form_, new QKeyEvent(QEvent::KeyPress, qtKey, modifiers));
        QCoreApplication::postEvent(&form_, new QKeyEvent(QEvent::KeyRelease, qtKey, modifiers));
        ++posted_;
        lastPost_ = Clock::now();
    }

    void sampleMemory(double elapsed, Clock::time_point now) {
        const auto every = std::chrono::duration<double>(std::max(seconds_ / 10, 5.0));
        if (rssWarm_ == 0 && elapsed >= warmUp_) {
            rssWarm_ = VmRssKb("/proc/self/status");
            playerWarm_ = VmRssKb("/proc/" + std::to_string(player_.pid()) + "/status");
            std::printf("soak: warm-up over at %.0f s\n", elapsed);
        }
        if (now - lastSample_ >= every || rssEnd_ == 0) {
            lastSample_ = now;
            rssEnd_ = VmRssKb("/proc/self/status");
            playerEnd_ = VmRssKb("/proc/" + std::to_string(player_.pid()) + "/status");
            std::printf("soak: t=%.0f s jukebox VmRSS %ld kB, player VmRSS %ld kB, song changes "
                        "%ld, key presses %ld\n",
                        elapsed, rssEnd_, playerEnd_, changes_, posted_);
            std::fflush(stdout);
        }
    }

    // The end: memory sampled a last time, then the quit key, which runs the shutdown.
    void quit() {
        rssEnd_ = VmRssKb("/proc/self/status");
        playerEnd_ = VmRssKb("/proc/" + std::to_string(player_.pid()) + "/status");
        if (rssWarm_ == 0)
            rssWarm_ = rssEnd_, playerWarm_ = playerEnd_;
        finish();
        if (form_.Model().IsSearching)
            press(&kEscape); // first only cancels the number entry
        press(&kEscape);
    }
    void finish() { done_ = true; }

    Form1& form_;
    const PlayerProcess& player_;
    std::map<std::string, SoakSong> songs_;
    double seconds_, warmUp_;
    std::mt19937 rng_;
    Clock::time_point start_{}, lastChange_, changedAt_, lastPost_, lastSample_;
    Clock::duration quietest_{}, slowestFollow_{};
    std::string seenTitle_;
    bool pending_ = false, done_ = false;
    int digits_ = 0;
    long postedAtNote_ = 0;
    int poolAtNote_ = 0;
    bool allDelivered_ = false, shuffleAtNote_ = false, playingAtNote_ = false;
    long rssWarm_ = 0, rssEnd_ = 0, playerWarm_ = 0, playerEnd_ = 0;
};

TEST_F(Soak, RandomKeysWhileSongsChangeKeepTheScreenOnThePlayingSong) {
    const char* env = std::getenv("KJ_SOAK_SECONDS");
    const double seconds = env ? std::atof(env) : 30;
    ASSERT_GT(seconds, 0);

    const fs::path folder = root_ / "program";
    const std::string music = (root_ / "music").string();
    std::vector<SoakSong> songs = MakeSoakLibrary(music);
    const std::size_t songCount = songs.size();
    WriteFile(player_.file("winamp.ini"), "[Winamp]\nextlist=MP3:OGG:FLAC:WAV\n");
    std::string controls = "[controls]\n";
    for (const Key* key : kKeyMap)
        controls += std::string(key->setting) + "=" + std::to_string(key->code) + "\n";
    fs::create_directories(folder);
    WriteFile((folder / "jukebox.ini").string(),
              "[Kestrivane]\nWinampPath=" + player_.folder() + "\nDirs=" + music +
                  "\nSuperRandom=1\n" + controls +
                  "[dont tamper with]\nShuffle=1\nVolumeState=200\nVisNum=0\n");
    player_.start();
    ASSERT_NE(player_.hwnd(), 0u) << player_.log();

    std::vector<int> ended;
    Form1Options options{folder, {}, true};
    options.messageBox = [](const std::string& text, MessageIcon, const std::string&) {
        ADD_FAILURE() << "message box: " << text;
    };
    options.endProgram = [&](int status) { ended.push_back(status); };
    form_ = std::make_unique<Form1>(std::move(options));
    form_->show();

    Driver driver(*form_, player_, std::move(songs), seconds);
    bool carried = true; // capture ran the whole time
    bool booted = false;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (!form_->View().Update.isActive() || driver.done())
            return;
        booted = true;
        driver.tick();
    });
    ticks.start(kTick);
    // Capture runs from the event loop until the program ends: the device stays open while
    // the keys, the song changes and the poll go on beside it.
    const auto limit = Clock::now() + std::chrono::seconds(long(seconds) + 60);
    while (!(booted && form_->Ending()) && Clock::now() < limit) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (booted && !driver.done() && !form_->Ending() && !form_->Visualizer().Capturing())
            carried = false;
        std::this_thread::sleep_for(5ms);
    }
    ticks.stop();
    driver.report();

    EXPECT_TRUE(booted);
    EXPECT_EQ(form_->Model().PlayList1.count(), int(songCount));
    EXPECT_TRUE(carried) << "capture stopped before the end";
    EXPECT_EQ(ended, std::vector<int>{0}) << "the quit key ends the program once";
    const long least = std::max(3L, long(seconds * kChangesPerSecond));
    EXPECT_GE(driver.changes_, least);
    EXPECT_GE(driver.followed_, least);
    EXPECT_EQ(driver.keys_.delivered, driver.posted_);
    // A poll held up past a song's last 0.2 s may let the player go on by itself once in a while;
    // a length the poll cannot end songs by shows as many songs in order.
    EXPECT_GE(driver.songEnds_, least / 2);
    EXPECT_LE(driver.songEnds_ - driver.randomEnds_, std::max(1L, driver.songEnds_ / 10))
        << "songs ended with shuffle on and the next came in playlist order";
    EXPECT_EQ(form_->Visualizer().State().Visnum, driver.visPresses_ % 10)
        << "each vis toggle steps the mode once";
    EXPECT_EQ(PlayerProcess::waitExit(player_.pid(), 5000), 0) << "the shutdown closes the player";
}

} // namespace
} // namespace kj::test
