// Starting SDL's sound subsystem without the session bus.
#pragma once

namespace kj::sdl {

// SDL_InitSubSystem(SDL_INIT_AUDIO), its result as SDL gives it. SDL's first start in a process
// registers it on the session bus, which neither the player nor capture uses, and a bus that does
// not answer holds that start up for ever. For that first start the bus address points at one
// that fails at once, so SDL goes without the bus (it does not try again in this process); the
// address is restored after it, so that the player's remote control still connects by it.
int StartAudio();

} // namespace kj::sdl
