// Reads the player's window title, which names the song it plays.
#pragma once

#include <messages/WindowMessages.h>
#include <string>

namespace kj::winamp {

// The title of the player's window; the empty text when the window is gone.
std::string GetWinampTitle(win::HWND hwnd);

} // namespace kj::winamp
