/*
 * Builds a real jukebox in this process for phone tests, and runs a phone's script beside it. The
 * constructor makes the songs, picks a loopback port and writes the jukebox's and player's ini
 * files. `boot` then starts the player, shows `Form1`, halts its capture loop and waits until the
 * playlist holds every file in the music folder. `entryOf`, `play` and `readCode` need a finished
 * boot. `PhoneScript` starts a Python script as a session leader so that its destructor can kill
 * the whole process group.
 */
#include "tests/phone/PhoneJukebox.h"

#include "platform/messages/PlayerMessageTable.h"
#include "tests/support/OffscreenApp.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kj::test {
namespace {

// `seconds` of sine at `path`, encoded by lame, which writes its tags.
bool MakeSong(const std::string& path, const PhoneSong& s) {
    // ffmpeg renders a 330 Hz stereo 44.1 kHz tone as WAV on a pipe, and lame encodes it at a
    // constant 96 kbit/s.
    const std::string cmd =
        "ffmpeg -nostdin -y -loglevel error -f lavfi -i sine=frequency=330:"
        "duration=" +
        std::to_string(s.seconds) + " -ac 2 -ar 44100 -f wav - | lame --quiet -b 96 --cbr --tt '" +
        s.title + "' --ta '" + s.artist + "' --tl 'Phone Songs' - '" + path + "'";
    // A shell pipeline's status is that of its last command, so this reports lame's result.
    return std::system(cmd.c_str()) == 0;
}

// A port on loopback that nothing listens on now.
std::uint16_t FreePort() {
    QTcpServer probe;
    // Port 0 lets the system pick a free port, which is released when `probe` is destroyed; 0 is
    // returned when listening fails.
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

PhoneJukebox::PhoneJukebox(const std::vector<PhoneSong>& songs, const Settings& settings,
                           bool sound) {
    const fs::path root = fs::path(folders_.program).parent_path();
    app_ = OffscreenApp(root / "screen", "phone_jukebox");
    app_->setQuitOnLastWindowClosed(false);
    if (sound) {
        player_.useSoundServer();
        pulse_ = std::make_unique<PulseServer>(player_.runtime());
        // The constructor does not throw: `songsMade_` keeps the last failure, and `boot` returns
        // it.
        if (!pulse_->start())
            songsMade_ = "the sound server did not start";
    }
    for (const PhoneSong& s : songs)
        if (!MakeSong(folders_.music + "/" + s.file, s))
            songsMade_ = "ffmpeg and lame could not make " + s.file;
    port_ = FreePort();
    url_ = "http://127.0.0.1:" + std::to_string(port_) + "/";
    std::vector<IniKey> keys = UserKeys(player_.folder(), folders_.music + "/");
    Settings more = {{"Index", "1"},
                     {"WebPort", std::to_string(port_)},
                     {"WebBind", "127.0.0.1"},
                     {"WebUrl", url_}};
    // The caller's settings come after the defaults.
    more.insert(more.end(), settings.begin(), settings.end());
    // After the section's own keys, which come first.
    auto at = keys.begin();
    // `at` stops at the first key of another section, so this assumes the section's keys come
    // first.
    while (at != keys.end() && at->section == "Kestrivane")
        ++at;
    for (const auto& [key, value] : more)
        at = keys.insert(at, {"Kestrivane", key, value}) + 1;
    WriteFile(folders_.file("jukebox.ini"), UserIni(keys, ""));
    WriteFile(player_.file("winamp.ini"), "[Winamp]\nextlist=MP3\n");
}

PhoneJukebox::~PhoneJukebox() {
    // The form is closed and freed while the QApplication it needs still exists.
    if (form_) {
        form_->close();
        form_.reset();
    }
    app_.reset();
}

std::string PhoneJukebox::boot() {
    if (!songsMade_.empty())
        return songsMade_;
    if (player_.start() == -1)
        return "the player did not start: " + player_.log();
    Form1Options options{folders_.program, {}, true};
    // No-op callbacks, so no dialog blocks the test and no exit ends the process.
    options.messageBox = [](const std::string&, MessageIcon, const std::string&) {};
    options.endProgram = [](int) {};
    form_ = std::make_unique<Form1>(std::move(options));
    form_->show();
    // The capture loop carries the program once the boot has started it; stopped, the window's
    // own event loop, which the caller pumps, takes its place.
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, [this] {
        if (form_->View().Update.isActive() && form_->Visualizer().Capturing())
            form_->Visualizer().StopCapture();
    });
    stop.start(20);
    // This counts every entry in the folder, not only songs.
    const int songs = int(std::distance(fs::directory_iterator(folders_.music), {}));
    if (!PumpUntil(
            [&] {
                return form_->View().Update.isActive() && !form_->View().timstart.isActive() &&
                       form_->Model().PlayList1.count() == songs;
            },
            30000))
        return "the jukebox did not boot";
    return {};
}

int PhoneJukebox::entryOf(const std::string& file) const {
    const List& playlist = form_->Model().PlayList1;
    for (int i = 0; i < playlist.count(); ++i)
        if (fs::path(playlist.item(i)).filename() == file)
            return i;
    return -1;
}

void PhoneJukebox::play(int entry) {
    player_.user(entry, win::player::kSetCurrent);
    player_.command(win::player::kPlay);
}

std::string PhoneJukebox::readCode() {
    // Pending events are processed so the grab shows the latest paint.
    QApplication::processEvents();
    const std::string png = folders_.program + "/screen.png";
    if (!form_->grab().save(QString::fromStdString(png)))
        return {};
    QProcess zbar;
    zbar.start("zbarimg", {"--raw", "-q", QString::fromStdString(png)});
    zbar.waitForFinished(20000);
    // An empty result means a failed save, no code found or no output within 20 s.
    return zbar.readAllStandardOutput().trimmed().toStdString();
}

PhoneScript::PhoneScript(const std::string& script, const QStringList& args) {
    // As session leader the child's pid is also its process group id, which the destructor
    // signals.
    process_.setChildProcessModifier([] { ::setsid(); });
    const QString path =
        QString(std::getenv("KJ_SOURCE_DIR")) + "/" + QString::fromStdString(script);
    process_.start("/usr/bin/python3", QStringList{path} + args);
    process_.waitForStarted(10000);
}

bool PhoneScript::wait(int timeoutMs) {
    // A script that has already ended sends no `finished` signal, so waiting would last until the
    // timeout.
    if (done())
        return true;
    QEventLoop loop;
    QObject::connect(&process_, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

PhoneScript::~PhoneScript() {
    const qint64 pid = process_.processId();
    // A negative pid sends the signal to the whole process group.
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL); // the browser, its driver, whatever the script started
    process_.kill();
    process_.waitForFinished(5000);
}

} // namespace kj::test
