/*
 * Turns venue outcomes into status-line text: a message for a refused choice, and the queue and
 * credit counts that the venue settings switch on.
 */
#include "jukebox/statusline/StatusLine.h"

namespace kj::statusline {

std::string ChoiceMessage(venue::Choice choice) {
    using venue::Choice;
    // Play-now and queued need no message and give empty text, as does any value outside the
    // listed ones.
    switch (choice) {
    case Choice::AlreadyQueued:
        return "Already queued";
    case Choice::QueueFull:
        return "Queue full";
    case Choice::InsertCoin:
        return "Insert coin";
    case Choice::PlayNow:
    case Choice::Queued:
        break;
    }
    return {};
}

std::string VenueCounts(const venue::Venue& venue) {
    const venue::VenueSettings& s = venue.Settings();
    std::string text;
    // Each count appears only when switched on, two spaces apart, as in "Queue: 3  Credits: 2";
    // with both off the text is empty.
    if (s.queue)
        text = "Queue: " + std::to_string(venue.Queue().Requests().size());
    if (s.credits)
        text += (text.empty() ? "" : "  ") + ("Credits: " + std::to_string(venue.Credits()));
    return text;
}

} // namespace kj::statusline
