/*
 * Wraps the player's window in plain calls: synchronous senders of its message table, one question
 * whose missing reply is told from 0, two posts that do not wait, and starting a hidden player and
 * then waiting for its window. The caller keeps the pid of a started player; WaitForWindow and
 * ReapIfEnded set it to -1 once the process has been collected, so it is collected only once.
 */
#include "jukebox/winamp/WinampLink.h"

#include "platform/messages/PlayerMessageTable.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kj::winamp {

library::PlayerSenders MessagesTo(win::HWND hwnd) {
    // Aggregate order decides which call is which: a WM_USER question, one copy-data record, a
    // WM_COMMAND menu id, then several copy-data records, all bound to this window by value.
    return {
        [hwnd](std::int64_t wParam, std::int64_t command) -> std::int64_t {
            return win::SendMessageA(hwnd, win::WM_USER, static_cast<win::WPARAM>(wParam),
                                     static_cast<win::LPARAM>(command));
        },
        [hwnd](std::int64_t wParam, std::uint64_t dwData, std::string_view data) {
            win::SendCopyData(hwnd, static_cast<win::WPARAM>(wParam), dwData,
                              {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
        },
        [hwnd](std::int64_t id) {
            win::SendMessageA(hwnd, win::WM_COMMAND, static_cast<win::WPARAM>(id), 0);
        },
        [hwnd](std::int64_t wParam, std::uint64_t dwData,
               std::span<const std::string_view> records) {
            win::SendCopyDataMany(hwnd, static_cast<win::WPARAM>(wParam), dwData, records);
        },
    };
}

std::optional<std::int64_t> AskUser(win::HWND hwnd, std::int64_t wParam, std::int64_t command) {
    const win::Message message{win::WM_USER, static_cast<win::WPARAM>(wParam),
                               static_cast<win::LPARAM>(command)};
    // The batched exchange marks no reply with an empty result, where SendMessageA would give 0
    // for that too.
    const auto replies = win::SendMessages(hwnd, {&message, 1});
    if (!replies)
        return std::nullopt;
    return replies->front().result;
}

void PostClose(win::HWND hwnd) {
    win::PostMessageA(hwnd, win::WM_CLOSE, 0, 0);
}

void PostWritePlaylist(win::HWND hwnd) {
    win::PostMessageA(hwnd, win::WM_USER, 0, win::player::kWritePlaylist);
}

pid_t StartHidden(const std::string& program) {
    // Everything the child needs is made before the fork: between fork and exec only
    // async-signal-safe calls are allowed, as other threads may hold locks.
    const char* path = program.c_str();
    char* const argv[] = {const_cast<char*>("winamp.exe"), nullptr};
    // A failed execv ends the child with 127; WaitForWindow then sees a process that ended without
    // a window and gives up at once.
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid < 0 ? -1 : pid;
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    ::close_range(3, ~0U, 0);
    ::execv(path, argv);
    ::_exit(127);
}

win::HWND WaitForWindow(pid_t& pid, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The window is looked for before the process is checked, so a window made just before the
        // child ends is still returned; at 20 ms, a 10 s timeout is about 500 looks.
        if (const win::HWND hwnd = win::FindWindowA(win::player::kWindowClass, nullptr))
            return hwnd;
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1; // it ended without making its window (for example a copy already runs)
            return 0;
        }
        if (std::chrono::steady_clock::now() >= end)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ReapIfEnded(pid_t& pid) {
    // WNOHANG never blocks: a process still running leaves pid as it was.
    if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == pid)
        pid = -1;
}

} // namespace kj::winamp
