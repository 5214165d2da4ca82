/*
 * Builds the whole line first and writes it with a single fputs call.
 */
#include "jukebox/core/Report.h"

#include <cstdio>
#include <string>

namespace kj {

void Report(std::string_view message) {
    const std::string line = "Kestrivane Jukebox: " + std::string(message) + "\n";
    std::fputs(line.c_str(), stderr);
}

} // namespace kj
