#pragma once
// The settings of section "Visualizations" that both visualizer benchmarks run with, read from
// options such as --colors=3 --speed=2 --buffer=10 (the defaults: a venue's usual settings, which
// cycle the colours every buffer), and the modes to measure (--modes=4,7; default all).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace kj::bench {

struct VisualSettings {
    double colors = 3;      // "Number of Colors"
    double speed = 2;       // "Speed"
    double buffer = 10;     // "Adjustment Buffer"
    std::vector<int> modes; // empty: every mode

    bool measures(int mode) const {
        if (modes.empty())
            return true;
        for (int m : modes)
            if (m == mode)
                return true;
        return false;
    }
    // The lines of jukebox.ini that give these settings.
    std::string ini() const {
        char text[160];
        std::snprintf(text, sizeof text,
                      "[Visualizations]\nNumber of Colors=%g\nSpeed=%g\nAdjustment Buffer=%g\n",
                      colors, speed, buffer);
        return text;
    }
    std::string describe() const {
        char text[120];
        std::snprintf(text, sizeof text, "Number of Colors=%g, Speed=%g, Adjustment Buffer=%g",
                      colors, speed, buffer);
        return text;
    }
};

// Takes the options out of argv (the rest stay, in order, for the positional arguments).
inline VisualSettings TakeVisualSettings(int& argc, char* argv[]) {
    VisualSettings s;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto value = [&](std::string_view name) {
            return arg.substr(0, name.size()) == name ? arg.substr(name.size())
                                                      : std::string_view();
        };
        if (const auto colors = value("--colors="); !colors.empty())
            s.colors = std::atof(std::string(colors).c_str());
        else if (const auto speed = value("--speed="); !speed.empty())
            s.speed = std::atof(std::string(speed).c_str());
        else if (const auto buffer = value("--buffer="); !buffer.empty())
            s.buffer = std::atof(std::string(buffer).c_str());
        else if (const auto modes = value("--modes="); !modes.empty()) {
            for (std::size_t at = 0; at < modes.size();) {
                const std::size_t comma = std::min(modes.find(',', at), modes.size());
                s.modes.push_back(std::atoi(std::string(modes.substr(at, comma - at)).c_str()));
                at = comma + 1;
            }
        } else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return s;
}

} // namespace kj::bench
