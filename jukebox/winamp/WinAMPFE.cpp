#include "jukebox/winamp/WinAMPFE.h"

namespace kj::winamp {

std::string GetWinampTitle(win::HWND hwnd) {
    if (!win::IsWindow(hwnd))
        return {};
    const int length = win::GetWindowTextLengthA(hwnd);
    if (length <= 0)
        return {};
    std::string title(std::size_t(length) + 1, '\0');
    // The title may have changed between the two calls: keep what was really copied.
    title.resize(std::size_t(win::GetWindowTextA(hwnd, title.data(), length + 1)));
    return title;
}

} // namespace kj::winamp
