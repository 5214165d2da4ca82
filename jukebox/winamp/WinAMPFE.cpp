#include "jukebox/winamp/WinAMPFE.h"

namespace kj::winamp {

std::string GetWinampTitle(win::HWND hwnd) {
    if (!win::IsWindow(hwnd))
        return {};
    const int length = win::GetWindowTextLengthA(hwnd);
    if (length <= 0)
        return {};
    std::string title(static_cast<std::size_t>(length) + 1, '\0');
    // The title may change between the two calls: keep what was really copied.
    const int copied = win::GetWindowTextA(hwnd, title.data(), length + 1);
    title.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return title;
}

} // namespace kj::winamp
