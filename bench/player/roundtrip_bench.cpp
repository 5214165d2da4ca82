// Synchronous round trips per second through the message layer (SendMessageA to a running
// winamp.exe, WM_USER 104), beside the same ping-pong over a bare SOCK_SEQPACKET socketpair with
// a forked echo process: what two processes and the kernel alone cost. The machine is shared,
// so each side runs five times, interleaved, and the medians are compared.
#include "bench/player/BenchPlayer.h"

#include <algorithm>
#include <cstdio>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kj;

namespace {

constexpr int kRounds = 20000;
constexpr int kRuns = 5;
constexpr double kGoal = 50000;

double Reference() {
    int sv[2];
    ::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv);
    const pid_t echo = ::fork();
    if (echo == 0) {
        ::close(sv[0]);
        char buf[128];
        for (;;) {
            const ssize_t n = ::recv(sv[1], buf, sizeof buf, 0);
            if (n <= 0 || ::send(sv[1], buf, static_cast<std::size_t>(n), 0) != n)
                ::_exit(0);
        }
    }
    ::close(sv[1]);
    char msg[32] = {}, buf[128];
    const double start = bench::Now();
    for (int i = 0; i < kRounds; ++i) {
        ::send(sv[0], msg, sizeof msg, 0);
        ::recv(sv[0], buf, sizeof buf, 0);
    }
    const double rate = kRounds / (bench::Now() - start);
    ::close(sv[0]);
    ::waitpid(echo, nullptr, 0);
    return rate;
}

double Messages(win::HWND hwnd) {
    const double start = bench::Now();
    for (int i = 0; i < kRounds; ++i)
        win::SendMessageA(hwnd, win::WM_USER, 0, 104);
    return kRounds / (bench::Now() - start);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main() {
    bench::BenchPlayer player;
    Messages(player.hwnd()); // warm up
    std::vector<double> ours, reference;
    for (int i = 0; i < kRuns; ++i) {
        ours.push_back(Messages(player.hwnd()));
        reference.push_back(Reference());
    }
    const double rate = Median(ours);
    const double ref = Median(reference);
    std::printf("round trips/s (median of %d x %d)  SendMessageA to winamp.exe: %8.0f   "
                "socketpair ping-pong between two processes (reference): %8.0f   ratio %.2f   "
                "goal >= %.0f: %s\n",
                kRuns, kRounds, rate, ref, rate / ref, kGoal, rate >= kGoal ? "met" : "MISSED");
    return rate >= kGoal ? 0 : 1;
}
