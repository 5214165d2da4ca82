#pragma once
// A real MPD started for one test as a user process: a private config on a free loopback port, a
// music folder, its database, and two outputs: a pipe into `cat` (a real output that makes no
// sound) and the fifo output that feeds the bridge's visualizer device. mpc talks to it.
#include <string>
#include <sys/types.h>

namespace kj::test {

class MpdServer {
public:
    // `music`: MPD's music folder; `keepState`: MPD saves its queue and playing state on a clean
    // end and reads them back at the next start.
    explicit MpdServer(std::string music, bool keepState = false);
    ~MpdServer(); // kills MPD, removes its folder (not the music)
    MpdServer(const MpdServer&) = delete;
    MpdServer& operator=(const MpdServer&) = delete;

    // From the next start on, MPD lets a client without `password` only read.
    void requirePassword(const std::string& password) const;
    // Starts MPD and waits until it answers; true when it does.
    bool start();
    void kill(); // SIGKILL, nothing saved
    void stop(); // SIGTERM: MPD saves its database (and state) and ends
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    unsigned port() const { return port_; }
    const std::string& fifo() const { return fifo_; }
    const std::string& music() const { return music_; }
    // MPD's log, for a failing test's report.
    std::string log() const;
    // Runs mpc against this MPD; its standard output.
    std::string mpc(const std::string& arguments) const;
    // Reads the music folder into MPD's database and waits until it is done.
    void update() const { mpc("update --wait"); }

    // The bridge's mpd.ini for this MPD in `playerFolder`; `fifo` false leaves the FIFO out;
    // `extra` lines go at the end of the section.
    void writeBridgeIni(const std::string& playerFolder, bool fifo = true,
                        const std::string& extra = {}) const;

private:
    std::string root_, music_, fifo_;
    unsigned port_ = 0;
    pid_t pid_ = -1;
};

} // namespace kj::test
