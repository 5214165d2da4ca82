// The venue's texts on the status line: a refused choice's message, and the counts shown under
// the playing time. The rules that lead to them live in venue/.
#pragma once

#include "jukebox/venue/Venue.h"

#include <string>

namespace kj::statusline {

// The message of a refusal; empty for a song that plays or waits.
std::string ChoiceMessage(venue::Choice choice);

// The requests waiting and the credits left, each only when it is on: "Queue: 3  Credits: 2";
// empty with both off.
std::string VenueCounts(const venue::Venue& venue);

} // namespace kj::statusline
