#pragma once

#include "jukebox/library/PlayerSenders.h"

#include <string>
#include <vector>

namespace kj::test {

// Records what the library sends the player, in order, as text.
struct Recorder {
    std::vector<std::string> sent;
    std::int64_t reply = 0; // what every WM_USER answers
    library::PlayerSenders messages() {
        return {
            [this](std::int64_t w, std::int64_t cmd) {
                sent.push_back("USER " + std::to_string(cmd) + " w=" + std::to_string(w));
                return reply;
            },
            [this](std::int64_t w, std::uint64_t dw, std::string_view data) {
                sent.push_back("COPYDATA " + std::to_string(dw) + " w=" + std::to_string(w) + " " +
                               std::string(data));
            },
            [this](std::int64_t id) { sent.push_back("COMMAND " + std::to_string(id)); },
        };
    }
};

} // namespace kj::test
