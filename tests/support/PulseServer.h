#pragma once
// A private PulseAudio server in user mode with a null sink, for tests where sound matters, and
// a recorder of what the sink plays (its monitor). Both run in the given runtime folder (mode
// 0700), which the programs under test must share through XDG_RUNTIME_DIR.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kj::test {

namespace pulse_detail {

// Runs `argv` with XDG_RUNTIME_DIR and HOME set to `folder`, standard output into `out` (or
// /dev/null when -1); its pid.
inline pid_t Spawn(const std::string& folder, const std::vector<std::string>& argv, int out = -1) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        ::setenv("HOME", folder.c_str(), 1);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(out >= 0 ? out : null, 1);
        ::dup2(null, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

inline void Kill(pid_t& pid) {
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

} // namespace pulse_detail

class PulseServer {
public:
    explicit PulseServer(std::string folder) : folder_(std::move(folder)) {
        // A client that finds no server must not start one of its own.
        std::filesystem::create_directories(folder_ + "/.config/pulse");
        std::ofstream(folder_ + "/.config/pulse/client.conf") << "autospawn = no\n";
    }
    ~PulseServer() { kill(); }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    static bool Available() {
        return std::system("command -v pulseaudio >/dev/null && command -v parec >/dev/null && "
                           "command -v pactl >/dev/null") == 0;
    }

    // Starts the server and waits until the null sink's monitor is there. The sink never
    // rewinds: a stream starting or cut would otherwise be mixed again into sound that its
    // monitor has already passed on, and a recording would miss what the sink plays.
    bool start() {
        kill();
        pid_ = pulse_detail::Spawn(
            folder_,
            {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
             "--use-pid-file=no", "-L", "module-native-protocol-unix auth-anonymous=1", "-L",
             "module-null-sink sink_name=nullsink norewinds=1", "-L", "module-always-sink"});
        const std::string ask = "XDG_RUNTIME_DIR='" + folder_ + "' HOME='" + folder_ +
                                "' pactl list short sources 2>/dev/null | grep -q nullsink.monitor";
        for (int i = 0; i < 100; ++i) {
            if (std::system(ask.c_str()) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Ends the server the way a crash would.
    void kill() { pulse_detail::Kill(pid_); }

private:
    std::string folder_;
    pid_t pid_ = -1;
};

// Records the null sink's monitor as 44.1 kHz signed 16-bit stereo from construction on.
class MonitorRecorder {
public:
    explicit MonitorRecorder(const std::string& folder) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        pid_ = pulse_detail::Spawn(folder,
                                   {"parec", "-d", "nullsink.monitor", "--raw", "--format=s16le",
                                    "--rate=44100", "--channels=2", "--latency-msec=20"},
                                   fds[1]);
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~MonitorRecorder() {
        pulse_detail::Kill(pid_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    // The left channel of the next `seconds` of sound; shorter when the recording ends or
    // stalls for `timeoutMs`.
    std::vector<std::int16_t> read(double seconds, int timeoutMs = 3000) {
        std::vector<std::int16_t> left;
        const std::size_t want = static_cast<std::size_t>(seconds * 44100);
        std::int16_t frame[2];
        std::size_t have = 0;
        auto* bytes = reinterpret_cast<char*>(frame);
        while (left.size() < want) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                break;
            const ssize_t n = ::read(fd_, bytes + have, sizeof frame - have);
            if (n <= 0)
                break;
            have += static_cast<std::size_t>(n);
            if (have == sizeof frame) {
                left.push_back(frame[0]);
                have = 0;
            }
        }
        return left;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

// The level of a sine in dB below full scale, from its peak (a sample falls within 0.01 dB of
// the crest of a 1 kHz sine at 44.1 kHz).
inline double SineDbfs(const std::vector<std::int16_t>& samples) {
    int peak = 1;
    for (const std::int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    return 20 * std::log10(peak / 32768.0);
}

// The frequency of a tone in 44.1 kHz samples, from the median time between rising zero
// crossings (a dropout in the recording does not move it).
inline double ToneHz(const std::vector<std::int16_t>& samples) {
    std::vector<double> periods;
    double last = -1;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            // Where the crossing lies between the two samples.
            const double at =
                double(i - 1) + double(-samples[i - 1]) / double(samples[i] - samples[i - 1]);
            if (last >= 0)
                periods.push_back(at - last);
            last = at;
        }
    }
    if (periods.empty())
        return 0.0;
    std::nth_element(periods.begin(), periods.begin() + long(periods.size() / 2), periods.end());
    return 44100.0 / periods[periods.size() / 2];
}

// The amplitude (of full scale) of the `hz` component in 44.1 kHz samples [from, from + n).
inline double ToneAmplitude(const std::vector<std::int16_t>& s, std::size_t from, std::size_t n,
                            double hz) {
    const double w = 2 * M_PI * hz / 44100.0;
    double a = 0, b = 0;
    for (std::size_t i = 0; i < n; ++i) {
        a += s[from + i] * std::cos(w * double(i));
        b += s[from + i] * std::sin(w * double(i));
    }
    return 2 * std::hypot(a, b) / double(n) / 32768.0;
}

inline int Peak(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (const std::int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

} // namespace kj::test
