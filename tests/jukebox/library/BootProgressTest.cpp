/*
 * Checks the two boot progress texts and the throttle that decides when BootProgress passes a line
 * to its draw callback. The clock is a lambda over a local time point, so each step of `now` is
 * exact. Per the trace below, a line is drawn at once, and after that only when 100 ms or more
 * have passed since the last line drawn.
 */
#include "jukebox/library/BootProgress.h"

#include <gtest/gtest.h>

using namespace kj::library;
using namespace std::chrono_literals;

TEST(BootProgress, LinesCountSongsWithThousandsGrouped) {
    EXPECT_EQ(FoundLine(0), "0 songs found");
    EXPECT_EQ(FoundLine(1), "1 song found");
    EXPECT_EQ(FoundLine(999), "999 songs found");
    EXPECT_EQ(FoundLine(1000), "1,000 songs found");
    EXPECT_EQ(FoundLine(1234567), "1,234,567 songs found");
    EXPECT_EQ(HandedOverLine(12345, 100000), "12,345 of 100,000 songs handed over");
}

TEST(BootProgress, DrawsAtMostTenLinesASecondTheFirstAtOnce) {
    BootProgress::Clock::time_point now{};
    std::vector<std::string> shown;
    BootProgress progress([&](const std::string& line) { shown.push_back(line); },
                          [&] { return now; });
    progress.found(1);
    now += 50ms;
    progress.found(2); // too soon
    now += 49ms;
    progress.found(3); // 99 ms after the first: still too soon
    now += 1ms;
    progress.found(4);
    now += 100ms;
    progress.handedOver(10, 40);
    now += 10ms;
    progress.handedOver(40, 40);
    EXPECT_EQ(shown, (std::vector<std::string>{"1 song found", "4 songs found",
                                               "10 of 40 songs handed over"}));
    EXPECT_EQ(progress.shown(), 3u);

    // Reported every millisecond for three seconds: at most 31 lines.
    for (int i = 0; i < 3000; ++i, now += 1ms)
        progress.found(static_cast<std::size_t>(i));
    // The last line was drawn at 200 ms, and the loop runs from 210 to 3209 ms. That puts lines at
    // 300, 400 and so on up to 3200, thirty in all, and the bounds allow one either way.
    EXPECT_LE(progress.shown(), 3u + 31u);
    EXPECT_GE(progress.shown(), 3u + 29u);
}
