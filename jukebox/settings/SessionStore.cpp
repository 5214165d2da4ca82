/*
 * Gives each kept file its path under the program folder and forwards loads and saves to the
 * settings, pool and venue file helpers. Every save result passes through Saved, so a failed write
 * is reported with its file name and still returned as false. A load's problem text is reported
 * when it is not empty. The store holds only the folder and keeps no other state between calls.
 */
#include "jukebox/settings/SessionStore.h"

#include "jukebox/core/Report.h"
#include "jukebox/core/SettingKeys.h"
#include "jukebox/core/Settings.h"
#include "jukebox/library/PoolFile.h"
#include "jukebox/venue/VenueFiles.h"

#include <utility>

namespace kj {
namespace {

inline constexpr const char* kPoolFile = "rndbuffer.m3u";

// A file that could not be saved (a full disk, a folder made read-only) keeps its old contents;
// that is said, so that it does not pass for saved.
bool Saved(bool written, const std::filesystem::path& file) {
    if (!written)
        Report("could not save " + file.string());
    // The result is passed through unchanged, so a caller can return it directly.
    return written;
}

// An empty problem means the load found nothing to say.
void ReportProblem(const std::string& problem) {
    if (!problem.empty())
        Report(problem);
}

} // namespace

SessionStore::SessionStore(std::filesystem::path programFolder)
    : folder_(std::move(programFolder)) {}

std::filesystem::path SessionStore::SettingsPath() const {
    // Qualified because the unqualified name would find this member first, not the free function.
    return kj::SettingsPath(folder_);
}
std::filesystem::path SessionStore::PoolPath() const {
    return folder_ / kPoolFile;
}
std::filesystem::path SessionStore::QueuePath() const {
    return folder_ / venue::kQueueFile;
}
std::filesystem::path SessionStore::CreditsPath() const {
    return folder_ / venue::kCreditsFile;
}

SessionState SessionStore::ReadState() const {
    using namespace settings;
    const auto read = [this](const char* key) {
        // State keys use the restore capacity, not the startup one.
        return ReadSetting(SettingsPath(), kState, key, kRestoreCapacity);
    };
    // Braced in the order of the fields: last song, volume, visualizer mode, shuffle.
    return {read(kLastSong), read(kVolumeState), read(kVisNum), read(kShuffle)};
}

bool SessionStore::SaveState(const SessionState& state) const {
    using namespace settings;
    // All four keys go in a single WriteSettings call, that is, one write of the file.
    return Saved(WriteSettings(SettingsPath(), kState,
                               {{kVolumeState, state.volume},
                                {kLastSong, state.lastSong},
                                {kVisNum, state.visnum},
                                {kShuffle, state.shuffle}}),
                 SettingsPath());
}

library::RandomPool SessionStore::LoadPool(std::string_view superRandomSetting) const {
    return library::LoadRandomPool(PoolPath(), superRandomSetting);
}

bool SessionStore::SavePool(const library::RandomPool& pool, bool superRandom) const {
    return Saved(library::SaveRandomPool(PoolPath(), pool, superRandom), PoolPath());
}

std::vector<venue::Request>
SessionStore::LoadQueue(const std::vector<std::string>& playlist) const {
    venue::LoadedQueue loaded = venue::LoadQueue(QueuePath(), playlist);
    ReportProblem(loaded.problem);
    // The requests are moved out; the problem text was reported above and is not returned.
    return std::move(loaded.requests);
}

bool SessionStore::SaveQueue(const std::vector<venue::Request>& requests) const {
    return Saved(venue::SaveQueue(QueuePath(), requests), QueuePath());
}

std::int64_t SessionStore::LoadCredits() const {
    const venue::LoadedCredits loaded = venue::LoadCredits(CreditsPath());
    ReportProblem(loaded.problem);
    // The count comes back even when a problem was reported, as whatever the loader set.
    return loaded.credits;
}

bool SessionStore::SaveCredits(std::int64_t credits) const {
    return Saved(venue::SaveCredits(CreditsPath(), credits), CreditsPath());
}

} // namespace kj
