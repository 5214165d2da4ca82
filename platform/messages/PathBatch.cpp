/*
 * Packs paths into one batch, each path followed by its NUL, no larger than a frame's payload, and
 * splits such a batch back into views of its paths. The views point into the caller's bytes, so
 * they last only as long as that buffer does.
 */
#include "platform/messages/PathBatch.h"

#include "platform/messages/WireFormat.h"

#include <cstring>

namespace kj::wire {

std::size_t PackPaths(std::span<const std::string> paths, std::size_t from, std::string& batch) {
    batch.clear();
    std::size_t i = from;
    for (; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        if (path.size() + 1 > kMaxPayload)
            continue; // no frame carries it
        if (batch.size() + path.size() + 1 > kMaxPayload)
            break;
        batch.append(path.data(), path.size() + 1); // c_str(): the path and its NUL
    }
    return i;
}

std::optional<std::vector<std::string_view>> SplitPaths(std::span<const std::uint8_t> batch) {
    if (batch.empty() || batch.size() > kMaxPayload || batch.back() != 0)
        return std::nullopt;
    std::vector<std::string_view> paths;
    const char* at = reinterpret_cast<const char*>(batch.data());
    const char* const end = at + batch.size();
    while (at < end) {
        // The trailing NUL checked above means memchr always finds one, so nul is never null here
        // and the loop cannot run past the end.
        const auto* nul = static_cast<const char*>(std::memchr(at, 0, end - at));
        if (nul == at)
            return std::nullopt; // an empty path
        paths.emplace_back(at, static_cast<std::size_t>(nul - at));
        at = nul + 1;
    }
    return paths;
}

} // namespace kj::wire
