#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

// The line under "Please Be Patient...." while the boot builds the library: the songs found by
// the scan, then the songs handed to the player. A big library takes seconds; the line shows
// that the boot moves on, and is redrawn at most ten times a second so that drawing it costs
// the boot next to nothing.
namespace kj::library {

// "12,345 songs found"
std::string FoundLine(std::size_t songs);
// "12,345 of 100,000 songs handed over"
std::string HandedOverLine(std::size_t songs, std::size_t total);

class BootProgress {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kInterval = std::chrono::milliseconds(100);

    // `show` draws a line; `now` is the clock (tests pass their own).
    explicit BootProgress(std::function<void(const std::string&)> show,
                          std::function<Clock::time_point()> now = Clock::now);

    // Report the counts as often as convenient; a line is drawn only when the last one is at
    // least kInterval old (the first at once).
    void found(std::size_t songs);
    void handedOver(std::size_t songs, std::size_t total);

    // The number of lines drawn so far.
    std::size_t shown() const { return shown_; }

private:
    bool due();

    std::function<void(const std::string&)> show_;
    std::function<Clock::time_point()> now_;
    Clock::time_point last_{};
    std::size_t shown_ = 0;
};

} // namespace kj::library
