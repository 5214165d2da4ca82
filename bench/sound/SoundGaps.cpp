// Gaps in a recorded tone: reads raw signed 16-bit little-endian stereo at 44.1 kHz (as parec
// writes it) and counts the stretches longer than MS milliseconds in which the left channel stays
// below 1 % of full scale, between the first and the last sound of the recording.
//
// Usage: sound_gaps FILE [MS]    prints: gaps, the longest, and the seconds of sound
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [MS]\n", argv[0]);
        return 2;
    }
    const double limitMs = argc > 2 ? std::atof(argv[2]) : 5.0;
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<std::int16_t> left;
    std::int16_t frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame))
        left.push_back(frame[0]);
    constexpr int kQuiet = 328; // 1 % of full scale
    auto loud = [&](std::int16_t s) { return std::abs(int(s)) >= kQuiet; };
    const auto first = std::find_if(left.begin(), left.end(), loud);
    const auto last = std::find_if(left.rbegin(), left.rend(), loud).base();
    // A sine is quiet near each zero crossing for a few samples only; a gap is quiet for longer.
    const auto limit = static_cast<std::size_t>(limitMs * 44.1);
    std::size_t gaps = 0, run = 0, longest = 0;
    for (auto it = first; it < last; ++it) {
        if (loud(*it)) {
            gaps += run > limit;
            longest = std::max(longest, run);
            run = 0;
        } else {
            ++run;
        }
    }
    const double seconds = first < last ? double(last - first) / 44100.0 : 0.0;
    std::printf("%zu gaps > %.0f ms (longest quiet stretch %.1f ms) in %.1f s of sound\n", gaps,
                limitMs, double(longest) / 44.1, seconds);
    return 0;
}
