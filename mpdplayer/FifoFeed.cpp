/*
 * Runs the feed's own thread. Each period it drains the FIFO into a backlog and trims that backlog
 * to kMaxBacklog. It then hands the sink one converted buffer, or silence when the backlog is
 * short, and sleeps to a steady pace. The destructor sets the stop flag and joins, so the sink is
 * not called once the destructor returns.
 */
#include "mpdplayer/FifoFeed.h"

#include "platform/files/UniqueFd.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kj::mpd {

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kPeriod = capture::kBufferPeriod;
constexpr auto kLookAgain = std::chrono::seconds(1);

// Anything that is not an existing FIFO gives a closed descriptor, so run() looks again a second
// later.
UniqueFd OpenFifo(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode))
        return UniqueFd();
    // Without blocking for a writer; with none, reads give nothing and the buffers are silence.
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

} // namespace

void ToCaptureFormat(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    // XOR with 0x80 turns the signed high byte into the unsigned form: sample 0 gives 128, and
    // sample -1 (bytes FF FF) gives 127.
    for (std::size_t i = 0; i < out.size() && 2 * i + 1 < in.size(); ++i)
        out[i] = static_cast<std::uint8_t>(in[2 * i + 1] ^ 0x80);
}

FifoFeed::FifoFeed(std::string fifo, Sink sink)
    : fifo_(std::move(fifo)), sink_(std::move(sink)), thread_([this] { run(); }) {}

FifoFeed::~FifoFeed() {
    stop_ = true;
    thread_.join();
}

void FifoFeed::run() {
    UniqueFd fd;
    // Set one interval back, so the first pass tries the FIFO at once.
    auto lookedAt = Clock::now() - kLookAgain;
    std::vector<std::uint8_t> backlog;
    backlog.reserve(kMaxBacklog + 4096);
    capture::Buffer buffer{};
    auto due = Clock::now();
    while (!stop_) {
        if (!fd && Clock::now() - lookedAt >= kLookAgain) {
            lookedAt = Clock::now();
            fd = OpenFifo(fifo_);
        }
        if (fd) {
            std::uint8_t chunk[4096];
            for (;;) {
                // The descriptor is non-blocking, so this ends when the FIFO is empty (-1) or has
                // no writer (0).
                const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
                if (n <= 0)
                    break;
                backlog.insert(backlog.end(), chunk, chunk + n);
            }
            if (backlog.size() > kMaxBacklog) {
                // Whole frames are dropped, so left and right keep their places.
                const std::size_t extra = (backlog.size() - kMaxBacklog) & ~std::size_t{3};
                backlog.erase(backlog.begin(), backlog.begin() + static_cast<long>(extra));
            }
        }
        if (backlog.size() >= kFifoBufferBytes) {
            ToCaptureFormat(std::span(backlog).first(kFifoBufferBytes), buffer);
            backlog.erase(backlog.begin(), backlog.begin() + static_cast<long>(kFifoBufferBytes));
        } else {
            buffer.fill(128);
        }
        sink_(buffer);
        // Deadlines advance by a fixed period, not from now, so a late wake-up is made up by a
        // shorter sleep next time.
        due += kPeriod;
        const auto now = Clock::now();
        if (now > due + 8 * kPeriod)
            due = now; // far behind (the machine stalled): start the pace afresh
        std::this_thread::sleep_until(due);
    }
}

} // namespace kj::mpd
