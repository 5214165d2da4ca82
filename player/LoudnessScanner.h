#pragma once
// EBU R128 measurements of songs, made one at a time on a thread of its own (at a low priority)
// and kept in a cache file of the player's, so that a song is measured once: a song is never
// held up for its measurement, and one not yet measured plays at its own level.
#include "player/Loudness.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

namespace kj::player {

// Measures the whole of one file as the player decodes it; nothing when it cannot be decoded or
// `stop` turned true on the way.
std::optional<Measured> MeasureLoudness(const std::string& path,
                                        const std::atomic<bool>* stop = nullptr);

class LoudnessScanner {
public:
    // Loads `cacheFile` (lines "LUFS<TAB>peak<TAB>size<TAB>mtime<TAB>path"); measurements are
    // appended to it.
    explicit LoudnessScanner(std::filesystem::path cacheFile);
    ~LoudnessScanner(); // a measurement under way is given up
    LoudnessScanner(const LoudnessScanner&) = delete;
    LoudnessScanner& operator=(const LoudnessScanner&) = delete;

    // The measurement of `path` while the file is as it was measured.
    std::optional<Measured> find(const std::string& path);
    // Measures `path` unless it is known or waiting; `first` puts it before the others.
    void request(const std::string& path, bool first = false);

private:
    struct Known {
        Measured measured;
        std::uintmax_t size = 0;
        std::int64_t mtime = 0;
    };
    void run();
    void store(const std::string& path, const Known& known);

    std::filesystem::path cacheFile_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::unordered_map<std::string, Known> known_;
    std::deque<std::string> waiting_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace kj::player
