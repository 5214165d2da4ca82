// The one way the jukebox tells of a failure it goes on after (a file not saved, a kept file
// that gave back less than it held, no music found): a line on the standard error, which the
// journal keeps for a kiosk's unit.
#pragma once

#include <filesystem>
#include <string_view>

namespace kj {

// "Kestrivane Jukebox: <message>" on a line of its own.
void Report(std::string_view message);

// A file that could not be saved (a full disk, a folder made read-only) keeps its old contents;
// this says so, so that it does not pass for saved.
void ReportUnsaved(const std::filesystem::path& file);

} // namespace kj
