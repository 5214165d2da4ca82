// The one way the jukebox tells of a failure it goes on after (a file not saved, a kept file
// that gave back less than it held, no music found): a line on the standard error, which the
// journal keeps for a kiosk's unit.
#pragma once

#include <string_view>

namespace kj {

// "Kestrivane Jukebox: <message>" on a line of its own.
void Report(std::string_view message);

} // namespace kj
