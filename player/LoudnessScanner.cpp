/*
 * Measures songs' loudness and peak on a background thread and remembers the results by path, size
 * and modification time. The constructor loads earlier results from the cache file and starts the
 * thread. request queues paths and find returns results that still match the file. run measures
 * one queued path at a time outside the lock, appends it to the file through store and publishes
 * it in memory. The destructor stops the thread, which also interrupts a running measurement.
 */
#include "player/LoudnessScanner.h"

#include "platform/files/WholeFile.h"
#include "player/Decoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ebur128.h>
#include <fcntl.h>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kj::player {

namespace {

constexpr int kRate = 44100;
// The cache file is read only up to 64 MiB.
constexpr std::size_t kMaxCache = 64 << 20;
constexpr double kSilence = -99.0; // LUFS written for a silent song
constexpr int kNice = 10;          // measuring gives way to everything else, the sound first

struct Ebur128Free {
    // ebur128_destroy takes the pointer's address and frees the state.
    void operator()(ebur128_state* s) const { ebur128_destroy(&s); }
};

// The file's size and modification time (ns), or nothing.
std::optional<std::pair<std::uintmax_t, std::int64_t>> Stamp(const std::string& path) {
    // A zeroed stat keeps the result defined; a failed call returns nothing.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return std::pair{static_cast<std::uintmax_t>(st.st_size),
                     std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

} // namespace

std::optional<Measured> MeasureLoudness(const std::string& path, const std::atomic<bool>* stop) {
    auto decoder = Decoder::Open(path, kRate);
    if (!decoder)
        return std::nullopt;
    // Two channels at kRate match the decoder's stereo output at that rate.
    std::unique_ptr<ebur128_state, Ebur128Free> state(
        ebur128_init(2, kRate, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK));
    if (!state)
        return std::nullopt;
    std::array<std::int16_t, 8192> chunk{};
    // read returns 0 only at the end, which ends the loop. Each chunk is 4096 frames, about 93 ms
    // of audio.
    while (const int frames = decoder->read(chunk.data(), int(chunk.size() / 2))) {
        // stop is polled once per chunk, so a cancelled measurement ends within one chunk.
        if (stop && stop->load(std::memory_order_relaxed))
            return std::nullopt;
        ebur128_add_frames_short(state.get(), chunk.data(), static_cast<std::size_t>(frames));
    }
    Measured m;
    if (ebur128_loudness_global(state.get(), &m.lufs) != EBUR128_SUCCESS)
        return std::nullopt;
    for (unsigned c = 0; c < 2; ++c) {
        double peak = 0;
        ebur128_sample_peak(state.get(), c, &peak);
        m.peak = std::max(m.peak, peak);
    }
    // A silent song's integrated loudness is not finite, so kSilence is stored instead.
    if (!std::isfinite(m.lufs))
        m.lufs = kSilence;
    return m;
}

LoudnessScanner::LoudnessScanner(std::filesystem::path cacheFile)
    : cacheFile_(std::move(cacheFile)) {
    const auto file = files::ReadSmallFile(cacheFile_, kMaxCache);
    std::istringstream lines(file.bytes);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        Known k;
        std::string path;
        // Four numbers, then a tab, then the rest of the line is the path, which may contain
        // spaces. Lines that do not parse are skipped.
        if (fields >> k.measured.lufs >> k.measured.peak >> k.size >> k.mtime &&
            fields.get() == '\t' && std::getline(fields, path) && !path.empty())
            known_[path] = k; // a later line of a path wins
    }
    // The thread starts only after known_ is filled, so run and find see the loaded cache.
    thread_ = std::thread([this] { run(); });
}

LoudnessScanner::~LoudnessScanner() {
    {
        // Setting stop_ under the mutex keeps the waiting thread from missing it between its check
        // and its sleep.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::optional<Measured> LoudnessScanner::find(const std::string& path) {
    // The file is stat'ed before taking the lock, so a slow filesystem never blocks the scanner
    // thread.
    const auto stamp = Stamp(path);
    std::lock_guard lock(mutex_);
    const auto it = known_.find(path);
    if (!stamp || it == known_.end() || it->second.size != stamp->first ||
        it->second.mtime != stamp->second)
        return std::nullopt;
    return it->second.measured;
}

void LoudnessScanner::request(const std::string& path, bool first) {
    if (find(path))
        return;
    {
        std::lock_guard lock(mutex_);
        // A path already waiting keeps its place, unless `first` moves it to the front.
        const auto it = std::ranges::find(waiting_, path);
        if (it != waiting_.end()) {
            if (!first)
                return;
            waiting_.erase(it);
        }
        if (first)
            waiting_.push_front(path);
        else
            waiting_.push_back(path);
    }
    wake_.notify_all();
}

void LoudnessScanner::run() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kNice);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
        if (stop_)
            return;
        const std::string path = std::move(waiting_.front());
        waiting_.pop_front();
        // The lock is released while measuring, so find and request never wait for a whole song.
        lock.unlock();
        const auto before = Stamp(path);
        const auto measured = before ? MeasureLoudness(path, &stop_) : std::nullopt;
        // The stamp must match before and after measuring, or the result may describe a file that
        // changed meanwhile.
        if (measured && Stamp(path) == before) // not changed while it was measured
            store(path, Known{*measured, before->first, before->second});
        lock.lock();
        // The file is checked again before publishing; a file that fails this check is left to a
        // later request.
        if (measured && Stamp(path) == before)
            known_[path] = Known{*measured, before->first, before->second};
    }
}

// Appends one line; the cache only grows by whole lines, so a cut-off write loses one song.
void LoudnessScanner::store(const std::string& path, const Known& k) {
    // A path with a line break would break the line format of the cache, so it is not written.
    if (path.find('\n') != std::string::npos)
        return;
    char head[128];
    std::snprintf(head, sizeof head, "%.2f\t%.6f\t%ju\t%lld\t", k.measured.lufs, k.measured.peak,
                  k.size, static_cast<long long>(k.mtime));
    const std::string line = head + path + "\n";
    const int fd =
        ::open(cacheFile_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return;
    [[maybe_unused]] auto n = ::write(fd, line.data(), line.size());
    ::close(fd);
}

} // namespace kj::player
