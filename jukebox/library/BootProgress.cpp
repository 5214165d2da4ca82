/*
 * Formats the boot's count lines with thousands separators and limits how often they are drawn.
 */
#include "jukebox/library/BootProgress.h"

namespace kj::library {
namespace {

// 1234567 -> "1,234,567"
std::string Grouped(std::size_t n) {
    std::string digits = std::to_string(n);
    // Commas go in from the right every three digits: 1234567 gets one at position 4, then one at
    // position 1; three digits or fewer get none.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

} // namespace

std::string FoundLine(std::size_t songs) {
    return Grouped(songs) + (songs == 1 ? " song found" : " songs found");
}

std::string HandedOverLine(std::size_t songs, std::size_t total) {
    return Grouped(songs) + " of " + Grouped(total) + " songs handed over";
}

BootProgress::BootProgress(std::function<void(const std::string&)> show,
                           std::function<Clock::time_point()> now)
    : show_(std::move(show)), now_(std::move(now)) {}

bool BootProgress::due() {
    const Clock::time_point t = now_();
    // The first call always draws; last_ moves only when a line is drawn, so skipped reports do
    // not push the next line back.
    if (shown_ > 0 && t - last_ < kInterval)
        return false;
    last_ = t;
    ++shown_;
    return true;
}

void BootProgress::found(std::size_t songs) {
    if (due())
        show_(FoundLine(songs));
}

void BootProgress::handedOver(std::size_t songs, std::size_t total) {
    if (due())
        show_(HandedOverLine(songs, total));
}

} // namespace kj::library
