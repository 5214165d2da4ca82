// winmsg: sends one window message and prints the reply, for scripts and checks by hand.
//   winmsg [--class NAME] user WPARAM LPARAM
//   winmsg [--class NAME] command ID
//   winmsg [--class NAME] copydata PATH
//   winmsg [--class NAME] close
//   winmsg [--class NAME] title
// Exit status: 0 done, 1 no window of that class answers, 2 bad arguments.
#include "platform/messages/PlayerMessageTable.h"
#include "platform/messages/WindowMessages.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace kj::win;

namespace {

int Usage() {
    std::fputs("usage: winmsg [--class NAME] user WPARAM LPARAM\n"
               "       winmsg [--class NAME] command ID\n"
               "       winmsg [--class NAME] copydata PATH\n"
               "       winmsg [--class NAME] close\n"
               "       winmsg [--class NAME] title\n",
               stderr);
    std::fprintf(stderr, "The class defaults to \"%s\".\n", kj::win::player::kWindowClass);
    return 2;
}

bool Number(std::string_view text, long long& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::string className = kj::win::player::kWindowClass;
    if (args.size() >= 2 && args[0] == "--class") {
        className = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        return Usage();
    const std::string_view verb = args[0];
    long long a = 0, b = 0;
    const bool valid =
        (verb == "user" && args.size() == 3 && Number(args[1], a) && Number(args[2], b)) ||
        (verb == "command" && args.size() == 2 && Number(args[1], a)) ||
        (verb == "copydata" && args.size() == 2) ||
        ((verb == "close" || verb == "title") && args.size() == 1);
    if (!valid)
        return Usage();

    const HWND hwnd = FindWindowA(className.c_str(), nullptr);
    if (!hwnd) {
        std::fprintf(stderr, "winmsg: no window of class \"%s\" answers\n", className.c_str());
        return 1;
    }
    if (verb == "title") {
        const int length = GetWindowTextLengthA(hwnd);
        std::string title(static_cast<std::size_t>(length) + 1, '\0');
        title.resize(static_cast<std::size_t>(GetWindowTextA(hwnd, title.data(), length + 1)));
        if (!IsWindow(hwnd))
            return 1;
        std::printf("%s\n", title.c_str());
        return 0;
    }
    if (verb == "close") {
        if (!PostMessageA(hwnd, WM_CLOSE, 0, 0))
            return 1;
        return 0;
    }
    LRESULT reply = 0;
    if (verb == "user") {
        reply = SendMessageA(hwnd, WM_USER, static_cast<WPARAM>(a), static_cast<LPARAM>(b));
    } else if (verb == "command") {
        reply = SendMessageA(hwnd, WM_COMMAND, static_cast<WPARAM>(a), 0);
    } else {
        const std::string path(args[1]);
        COPYDATASTRUCT cds;
        cds.dwData = 100;
        cds.cbData = static_cast<std::uint32_t>(path.size() + 1);
        cds.lpData = path.c_str();
        reply = SendMessageA(hwnd, WM_COPYDATA, 1, reinterpret_cast<LPARAM>(&cds));
    }
    // A reply of 0 is also what a vanished window gives: tell the two apart.
    if (reply == 0 && !IsWindow(hwnd)) {
        std::fprintf(stderr, "winmsg: the window of class \"%s\" stopped answering\n",
                     className.c_str());
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(reply));
    return 0;
}
