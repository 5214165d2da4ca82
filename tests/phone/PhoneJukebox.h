// The real jukebox for a guest's phone: booted offscreen in this process against a real player,
// its library of songs encoded and tagged by lame and indexed, its page served on a free loopback
// port with the QR code's address on that port; and a phone's script (headless Chromium or plain
// HTTP clients) run in a session of its own, ended with everything it started.
#pragma once

#include "jukebox/Form1.h"
#include "tests/support/JukeboxRig.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/PulseServer.h"

#include <QApplication>
#include <QProcess>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kj::test {

struct PhoneSong {
    std::string file, title, artist;
    int seconds = 3;
};

class PhoneJukebox {
public:
    // With `sound`, the player plays through a private sound server; else SDL's silent sink.
    // `settings`: more keys of section "Kestrivane".
    using Settings = std::vector<std::pair<std::string, std::string>>;
    PhoneJukebox(const std::vector<PhoneSong>& songs, const Settings& settings, bool sound);
    ~PhoneJukebox();

    // Boots the jukebox and waits until it polls the player with every song in its playlist;
    // the capture loop is stopped so that the caller's own event pumping runs. Empty when all
    // went well, else what failed.
    std::string boot();

    Form1& form() { return *form_; }
    PlayerProcess& player() { return player_; }
    const std::string& url() const { return url_; }
    std::uint16_t port() const { return port_; }
    std::string folder() const { return folders_.program; }
    // The playlist entry of a song's file; -1 when not there.
    int entryOf(const std::string& file) const;
    // The player plays `entry`, as a song change made at the player.
    void play(int entry);
    // What a QR reader (zbarimg) finds on the window as shown.
    std::string readCode();

private:
    JukeboxRig folders_;
    PlayerProcess player_;
    std::unique_ptr<PulseServer> pulse_;
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<Form1> form_;
    std::string url_, songsMade_;
    std::uint16_t port_ = 0;
};

// A phone's script ("tests/phone/phone_browser.py" or "bench/web/phones.py" under the source
// folder) in a session of its own: on destruction every process of that session is killed.
class PhoneScript {
public:
    PhoneScript(const std::string& script, const QStringList& args);
    ~PhoneScript();
    bool done() const { return process_.state() == QProcess::NotRunning; }
    // Runs the event loop, as the jukebox's own runs, until the script has ended or `timeoutMs`
    // has passed: whether it ended. (PumpUntil's naps would hold each of its requests back.)
    bool wait(int timeoutMs);
    int exitCode() const { return process_.exitCode(); }
    bool canReadLine() { return process_.canReadLine(); }
    std::string readLine() { return process_.readLine().trimmed().toStdString(); }
    std::string output() { return process_.readAllStandardOutput().toStdString(); }
    std::string errors() { return process_.readAllStandardError().toStdString(); }

private:
    QProcess process_;
};

} // namespace kj::test
