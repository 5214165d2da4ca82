// The background loudness measurement's pace: measures each file given as the player does
// (decoded to 44.1 kHz stereo, EBU R128 integrated loudness and sample peak) and prints the
// files and the seconds of sound measured per second.
//
// Usage: loudness_rate FILE...
#include "player/LoudnessScanner.h"

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    int measured = 0;
    for (int i = 1; i < argc; ++i) {
        if (const auto m = kj::player::MeasureLoudness(argv[i])) {
            ++measured;
            std::fprintf(stderr, "%7.2f LUFS  peak %.3f  %s\n", m->lufs, m->peak, argv[i]);
        }
    }
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d files in %.2f s: %.2f files/s\n", measured, s, measured / s);
    return measured == argc - 1 ? 0 : 1;
}
