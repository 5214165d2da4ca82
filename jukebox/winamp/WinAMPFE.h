// The player's window title: the one text that tells which song is playing.
#pragma once

#include "platform/messages/WindowMessages.h"

#include <string>

namespace kj::winamp {

// The title of the window `hwnd`; the empty text when the window is gone.
std::string GetWinampTitle(win::HWND hwnd);

} // namespace kj::winamp
