// The venue's state kept across restarts, beside the program: "queue.m3u", the paths of the
// waiting requests one per line, and "credits.txt", the credits left as a decimal number. Both
// are written through a temporary file and a rename on every change, so a crash leaves the old
// file or the new one, never a torn one.
#pragma once

#include "jukebox/venue/RequestQueue.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kj::venue {

inline constexpr const char* kQueueFile = "queue.m3u";
inline constexpr const char* kCreditsFile = "credits.txt";

// The most either file may hold: a queue of thousands of long paths, and a number. A bigger
// file is no file this program wrote.
inline constexpr std::size_t kMaxQueueFileBytes = 16 << 20;
inline constexpr std::size_t kMaxCreditsFileBytes = 4096;

std::string FormatQueue(const std::vector<Request>& requests);

// What a file gave at the start, and what was lost on the way: empty when nothing was, else a
// sentence for the standard error naming the file.
struct LoadedQueue {
    std::vector<Request> requests;
    std::string problem;
};
struct LoadedCredits {
    std::int64_t credits = 0;
    std::string problem;
};

// The requests of the queue file, found in `playlist` by path: a path that the playlist no
// longer holds is dropped, and a path held twice takes its next entry not yet waiting. Every
// request that is found is kept, however long the queue (the queue's bound is for new
// requests: the saved ones were paid for). Lines starting with "#" (playlist comments) and
// blank lines are skipped. A missing file is an empty queue; only a regular file is read.
LoadedQueue LoadQueue(const std::filesystem::path& file, const std::vector<std::string>& playlist);
bool SaveQueue(const std::filesystem::path& file, const std::vector<Request>& requests);

// The credits of the file: a whole number, not negative; anything else is 0, said in the
// problem. No file is 0 credits and no problem.
LoadedCredits LoadCredits(const std::filesystem::path& file);
bool SaveCredits(const std::filesystem::path& file, std::int64_t credits);

} // namespace kj::venue
