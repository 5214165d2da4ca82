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

std::string FormatQueue(const std::vector<Request>& requests);

// The requests of the queue file, found in `playlist` by path: a path that the playlist no
// longer holds is dropped, a path held twice takes its next entry not yet waiting, and at most
// `maxLength` requests are kept. Lines starting with "#" (playlist comments) and blank lines are
// skipped. A missing or unreadable file is an empty queue.
std::vector<Request> LoadQueue(const std::filesystem::path& file,
                               const std::vector<std::string>& playlist, std::size_t maxLength);
bool SaveQueue(const std::filesystem::path& file, const std::vector<Request>& requests);

// The credits of the file: a whole number, not negative; anything else (or no file) is 0.
std::int64_t LoadCredits(const std::filesystem::path& file);
bool SaveCredits(const std::filesystem::path& file, std::int64_t credits);

} // namespace kj::venue
