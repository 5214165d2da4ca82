/*
 * Runs a private mpd for tests. The constructor picks a loopback port and writes mpd.conf into a
 * fresh temporary folder; start forks mpd in the foreground and waits until the port accepts
 * connections, and mpc drives it through the command-line client. The conf has two outputs: a pipe
 * that discards the audio, and a fifo at monitor.fifo that writeBridgeIni can hand to a player's
 * mpd.ini. requirePassword only appends to the conf, so it applies to the next start. stop and
 * kill both reap the process and reset pid_, so a repeated call does nothing.
 */
#include "tests/support/MpdServer.h"

#include "tests/support/PlayerProcess.h"

#include <arpa/inet.h>
#include <array>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kj::test {

namespace {

// A loopback port nobody listens on now.
unsigned FreePort() {
    // Binding to port 0 lets the kernel choose a free port, and getsockname reads it back; the
    // socket is closed so mpd can bind that port itself.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    return ntohs(addr.sin_port);
}

bool Answers(unsigned port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    // A successful connect means something is listening, which is how start tells that mpd is
    // ready.
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(s);
    return ok;
}

} // namespace

MpdServer::MpdServer(std::string music, bool keepState) : music_(std::move(music)) {
    char tmpl[] = "/tmp/kj-mpd-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    fifo_ = root_ + "/monitor.fifo";
    port_ = FreePort();
    std::string conf = "music_directory \"" + music_ + "\"\n" + "db_file \"" + root_ + "/db\"\n" +
                       "log_file \"" + root_ + "/log\"\n" + "bind_to_address \"127.0.0.1\"\n" +
                       "port \"" + std::to_string(port_) + "\"\n" + "zeroconf_enabled \"no\"\n" +
                       "log_level \"verbose\"\n" + "auto_update \"no\"\n";
    // A state file lets the playlist and player state survive a stop followed by another start.
    if (keepState)
        conf += "state_file \"" + root_ + "/state\"\n";
    conf += "audio_output {\n  type \"pipe\"\n  name \"sink\"\n  command \"cat >/dev/null\"\n"
            "  mixer_type \"software\"\n}\n"
            "audio_output {\n  type \"fifo\"\n  name \"monitor\"\n  path \"" +
            fifo_ + "\"\n  format \"11025:16:2\"\n}\n";
    WriteFile(root_ + "/mpd.conf", conf);
}

MpdServer::~MpdServer() {
    kill();
    std::error_code ec;
    fs::remove_all(root_, ec);
}

bool MpdServer::start() {
    const std::string conf = root_ + "/mpd.conf";
    const std::string logFile = root_ + "/stderr";
    pid_ = ::fork();
    if (pid_ == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(log, 2);
        ::execlp("mpd", "mpd", "--no-daemon", conf.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // start returns false if mpd never accepts connections within the wait; its messages are then
    // in log().
    return WaitUntil([&] { return Answers(port_); }, 10000);
}

void MpdServer::stop() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void MpdServer::kill() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string MpdServer::mpc(const std::string& arguments) const {
    const std::string command =
        "mpc --host 127.0.0.1 --port " + std::to_string(port_) + " " + arguments + " 2>/dev/null";
    // pclose is the deleter, so the pipe is closed on every return; when popen fails, the output
    // is empty.
    std::unique_ptr<FILE, decltype(&::pclose)> pipe(::popen(command.c_str(), "r"), &::pclose);
    std::string out;
    std::array<char, 4096> chunk{};
    // fgets reads at most 4095 characters per call, so longer lines arrive in several chunks that
    // are joined in order.
    while (pipe && std::fgets(chunk.data(), chunk.size(), pipe.get()))
        out += chunk.data();
    return out;
}

std::string MpdServer::log() const {
    // mpd's own log comes first, then whatever mpd wrote to its standard error.
    return ReadFile(root_ + "/log") + ReadFile(root_ + "/stderr");
}

void MpdServer::requirePassword(const std::string& password) const {
    const std::string conf = root_ + "/mpd.conf";
    // Clients holding the password get read, add, control and admin; clients without it may only
    // read.
    WriteFile(conf, ReadFile(conf) + "password \"" + password +
                        "@read,add,control,admin\"\ndefault_permissions \"read\"\n");
}

void MpdServer::writeBridgeIni(const std::string& playerFolder, bool fifo,
                               const std::string& extra) const {
    // Without a fifo the key is still written, with an empty value.
    WriteFile(playerFolder + "/mpd.ini", "[MPD]\nhost=127.0.0.1\nport=" + std::to_string(port_) +
                                             "\nmusic=" + music_ + "\nfifo=" + (fifo ? fifo_ : "") +
                                             "\n" + extra);
}

} // namespace kj::test
