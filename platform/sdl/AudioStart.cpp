/*
 * Starts SDL audio; only the first call in the process points the session bus address at one that
 * fails at once, then puts the variable back as it was.
 */
#include "platform/sdl/AudioStart.h"

#include <SDL.h>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace kj::sdl {

int StartAudio() {
    static bool first = true;
    if (!std::exchange(first, false))
        return SDL_InitSubSystem(SDL_INIT_AUDIO);
    constexpr const char* kVariable = "DBUS_SESSION_BUS_ADDRESS";
    const char* value = std::getenv(kVariable);
    // Copied, since the setenv below may overwrite the string getenv returned.
    const std::optional<std::string> saved =
        value ? std::optional<std::string>(value) : std::nullopt;
    ::setenv(kVariable, "unix:path=/dev/null", 1);
    const int result = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (saved)
        ::setenv(kVariable, saved->c_str(), 1);
    else
        ::unsetenv(kVariable);
    return result;
}

} // namespace kj::sdl
