/*
 * Builds jukebox windows for the key tests. One offscreen QApplication and a pid-named root folder
 * serve the whole suite, and each test gets its own subfolder. A form can be made with bare file
 * names, with a scripted link, or attached to a real player process. Press and Type deliver key
 * events synchronously, and Spin polls a condition while pumping events. BootedTest boots the full
 * jukebox and runs a callback once its Update timer is active.
 */
#include "tests/jukebox/keys/KeysFixture.h"

#include "platform/messages/PlayerMessageTable.h"
#include "tests/support/OffscreenApp.h"
#include "tests/support/TestMedia.h"

#include <QKeyEvent>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kj::test {

// Shared by every test in the suite; it must exist before any Form1 is made.
std::unique_ptr<QApplication> KeysTest::app_;
fs::path KeysTest::root_;

void KeysTest::SetUpTestSuite() {
    // The pid in the name keeps concurrent test processes out of each other's folders.
    root_ = fs::temp_directory_path() / ("kj-keys-" + std::to_string(::getpid()));
    fs::create_directories(root_);
    app_ = kj::test::OffscreenApp(root_, "keys_form_test");
    // Tests destroy and rebuild forms, so closing the last window must not end the application.
    app_->setQuitOnLastWindowClosed(false);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1); // the window's own capture devices: silent, paced
}

void KeysTest::TearDownTestSuite() {
    app_.reset();
    // With the error_code overload, a failed removal is ignored rather than thrown.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void KeysTest::SetUp() {
    // Naming the folder after the test keeps each test's ini, queue and credit files apart.
    folder_ = root_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder_);
}

void KeysTest::TearDown() {
    // The form is dropped before the player process it may be attached to.
    form_.reset();
    player_.reset();
}

const std::string& KeysTest::LongSong() {
    // A function-local static, so the file is made at most once per process.
    static const std::string path = SongTitled("Long");
    return path;
}

std::string KeysTest::SongTitled(const std::string& title, int seconds) {
    const std::string out =
        TestMedia().folder + "/keys-" + title + "-" + std::to_string(seconds) + "s.mp3";
    if (!fs::exists(out)) {
        // Writing to a pid-suffixed file and moving it at the end means a half-written MP3 never
        // appears under the final name.
        const std::string tmp = out + "." + std::to_string(::getpid()) + ".mp3";
        const std::string cmd =
            "ffmpeg -nostdin -y -loglevel error -f lavfi -i sine=frequency=300:duration=" +
            std::to_string(seconds) +
            " "
            "-ac 2 -ar 44100 -f wav - | lame --quiet -b 128 --cbr --tt '" +
            title + "' --ta Ann - '" + tmp + "' && mv '" + tmp + "' '" + out + "'";
        if (std::system(cmd.c_str()) != 0)
            throw std::runtime_error("cannot make " + out);
    }
    return out;
}

void KeysTest::SampleKeys() {
    Form1& f = *form_;
    // The codes are text, as a settings file gives them, and they match the key namespace; for
    // example "83" is Qt::Key_S (0x53).
    f.Model().Jescape = "27", f.Model().Callbutton = "67", f.Model().VisToggle = "86",
    f.Model().ShuffleToggle = "83";
    f.Model().RepeatToggle = "82", f.Model().JPause = "80", f.Model().Prevsong = "90",
    f.Model().Nextsong = "88";
    f.Model().Volup = "107", f.Model().Voldown = "109", f.Model().Jenter = "13",
    f.Model().UiUp = "38", f.Model().UiDown = "40";
    f.Model().UiPrevpage = "33", f.Model().UiNextpage = "34", f.Model().UiRight = "39",
    f.Model().UiLeft = "37";
    // Only this call makes the assignments above take effect.
    f.Model().ReadKeyMap();
}

void KeysTest::MakeForm(int entries, std::unique_ptr<winamp::PlayerLink> link) {
    Form1Options options{folder_, folder_, false};
    options.player = std::move(link);
    form_ = std::make_unique<Form1>(std::move(options));
    SampleKeys();
    for (int i = 0; i < entries; ++i)
        form_->Model().PlayList1.addItem("/music/song" + std::to_string(i + 1) + ".mp3");
    if (entries > 0)
        form_->Model().PlayList1.setCurrentIndex(0);
    form_->show();
    // Lets the show take effect before a test sends keys.
    QApplication::processEvents();
}

void KeysTest::StartPlayer(const std::vector<std::string>& songs,
                           const std::function<void(PlayerProcess&)>& before) {
    player_ = std::make_unique<PlayerProcess>();
    // Runs before start, so sound server or ini setup applies to the launched process.
    if (before)
        before(*player_);
    player_->start();
    ASSERT_NE(player_->hwnd(), 0u) << player_->log();
    for (const std::string& song : songs)
        ASSERT_EQ(player_->add(song), 1);
    // With no link, the form talks to the real player's window.
    MakeForm();
    for (const std::string& song : songs)
        form_->Model().PlayList1.addItem(song);
    if (!songs.empty())
        form_->Model().PlayList1.setCurrentIndex(0);
    form_->Control().Player().Attach(std::int32_t(player_->hwnd()));
}

void KeysTest::StartScripted(const std::vector<std::string>& songs) {
    auto link = std::make_unique<RecordingPlayerLink>();
    link_ = link.get();
    link_->player.playlist = songs;
    link_->player.state = win::player::state::kStopped;
    for (const std::string& song : songs)
        if (!std::filesystem::exists(song))
            std::ofstream(song) << "no tags"; // a card of its file name
    MakeForm(0, std::move(link));
    for (const std::string& song : songs)
        form_->Model().PlayList1.addItem(song);
    if (!songs.empty())
        form_->Model().PlayList1.setCurrentIndex(0);
}

void KeysTest::Press(int qtKey, Qt::KeyboardModifiers modifiers) {
    QKeyEvent down(QEvent::KeyPress, qtKey, modifiers);
    QCoreApplication::sendEvent(form_.get(), &down);
    QKeyEvent up(QEvent::KeyRelease, qtKey, modifiers);
    QCoreApplication::sendEvent(form_.get(), &up);
}

void KeysTest::Type(const std::string& digits) {
    // Only digits are handled; "42" sends Qt::Key_4 and then Qt::Key_2.
    for (const char c : digits)
        Press(Qt::Key_0 + (c - '0'));
}

bool KeysTest::Spin(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is checked first, so one that already holds returns true without pumping any
    // events.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void BootedTest::TearDown() {
    form_.reset();
    // The recorded pids are killed only when a player was started.
    if (player_)
        for (pid_t pid : started_)
            ::kill(pid, SIGKILL);
    KeysTest::TearDown();
}

void BootedTest::Run(const std::function<void()>& whileRunning) {
    Form1Options options{folder_, {}, true};
    // Any message box shown during boot fails the test.
    options.messageBox = [](const std::string& text, MessageIcon, const std::string&) {
        ADD_FAILURE() << "message box: " << text;
    };
    options.endProgram = [this](int status) { ended_.push_back(status); };
    form_ = std::make_unique<Form1>(std::move(options));
    form_->show();
    bool ran = false;
    QTimer watch;
    // Polled every 20 ms; the callback runs once, on the first tick after the Update timer becomes
    // active.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ran || !form_->View().Update.isActive())
            return;
        ran = true;
        whileRunning();
        if (!form_->Ending())
            form_->Visualizer().StopCapture();
    });
    watch.start(20);
    // Allows boot up to 20 s to run the callback and stop timstart.
    ASSERT_TRUE(Spin([&] { return ran && !form_->View().timstart.isActive(); }, 20000));
}

std::string BootedTest::Ini() const {
    return ReadFile((folder_ / "jukebox.ini").string());
}

bool BootedTest::Plays(std::int64_t entry) {
    // Polls for up to 5 s until both player queries report the wanted values together.
    return Spin([&] { return PlayerEntry() == entry && player_->user(0, 104) == 1; }, 5000);
}

} // namespace kj::test
