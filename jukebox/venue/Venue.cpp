#include "jukebox/venue/Venue.h"

#include <limits>
#include <string_view>

namespace kj::venue {

std::string ChoiceMessage(Choice choice) {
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

Venue::Venue(VenueSettings settings, std::int64_t credits)
    : settings_(settings), queue_(settings.maxQueue), credits_(credits < 0 ? 0 : credits) {}

Choice Venue::Choose(Request song, std::optional<Position> playing) {
    const bool waits = settings_.queue && playing;
    if (waits)
        if (const auto refusal = queue_.Refuses(song.entry, playing))
            return *refusal == Refusal::AlreadyQueued ? Choice::AlreadyQueued : Choice::QueueFull;
    if (settings_.credits) {
        if (credits_ <= 0)
            return Choice::InsertCoin;
        --credits_;
    }
    if (!waits)
        return Choice::PlayNow;
    queue_.Add(std::move(song));
    return Choice::Queued;
}

bool Venue::Coin() {
    if (!settings_.credits)
        return false;
    constexpr auto kMost = std::numeric_limits<std::int64_t>::max();
    credits_ =
        credits_ > kMost - settings_.songsPerCoin ? kMost : credits_ + settings_.songsPerCoin;
    return true;
}

std::string Venue::StatusText() const {
    std::string text;
    if (settings_.queue)
        text = "Requests: " + std::to_string(queue_.Requests().size());
    if (settings_.credits)
        text = StatusLine(text, "Credits: " + std::to_string(credits_));
    return text;
}

namespace {
constexpr std::string_view kGap = "   ";
}

std::string StatusLine(const std::string& message, const std::string& counts) {
    if (message.empty() || counts.empty())
        return message + counts;
    return message + std::string(kGap) + counts;
}

std::string MessageOf(const std::string& line, const std::string& counts) {
    if (counts.empty() || !line.ends_with(counts))
        return line;
    std::string message = line.substr(0, line.size() - counts.size());
    if (message.ends_with(kGap))
        message.resize(message.size() - kGap.size());
    return message;
}

std::string NumberWithPlace(const std::string& number, std::optional<std::size_t> place) {
    return place ? number + " (" + std::to_string(*place) + ")" : number;
}

} // namespace kj::venue
