#pragma once
// Window messages between programs of one user, in the shape of the Win32 calls the jukebox was
// written against. A "window" is a process that created a MessageWindow of some class; the calls
// below find it by class and talk to it over the wire format of WireFormat.h.
//
// Handles are small non-zero numbers chosen by the window (0 = none) and fit a 32-bit member.
// A handle stays valid while that very window lives: a window of the same class started later
// gets a new handle. Every call that waits for a reply gives up after the message time-out
// (default 2000 ms): the window counts as gone for that call and the reply is 0.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kj::win {

using HWND = std::uint32_t;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using BOOL = int;

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_USER = 0x0400;

// The record a WM_COPYDATA message points to with its lParam.
struct COPYDATASTRUCT {
    std::uintptr_t dwData = 0;
    std::uint32_t cbData = 0; // bytes at lpData, at most wire::kMaxPayload
    const void* lpData = nullptr;
};

// The window of class `className` (title ignored: pass nullptr), or 0 when none answers.
HWND FindWindowA(const char* className, const char* windowName = nullptr);

// True while the window still answers.
BOOL IsWindow(HWND hwnd);

// False once the window has really gone: the process that made it has ended (no one holds its
// class any more) or another window of its class has taken its place. A window that is only slow
// to answer is still there. Waits at most the message time-out.
BOOL WindowExists(HWND hwnd);

// Sends a message and waits for its reply; 0 when the window is gone or does not answer in time.
// For WM_COPYDATA, lParam is the address of a COPYDATASTRUCT of this process, as on Win32.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Several messages sent to one window together and answered in order: the window answers them in
// one go, where a SendMessageA each would wait for every reply in turn. Each reply comes with its
// bytes (a title, for WM_GETTEXT). Nothing at all when the window is gone or does not answer all
// of them in time. WM_COPYDATA is not among them.
struct Message {
    UINT msg = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
struct Reply {
    LRESULT result = 0;
    std::string bytes;
};
std::optional<std::vector<Reply>> SendMessages(HWND hwnd, std::span<const Message> messages);

// WM_COPYDATA without the pointer: hands `bytes` with `dwData` to the window.
LRESULT SendCopyData(HWND hwnd, WPARAM wParam, std::uintptr_t dwData,
                     std::span<const std::uint8_t> bytes);

// WM_COPYDATA of many records to one window, in order, as if by one SendCopyData each, but
// without waiting for each reply before sending the next: requests and replies stream both ways
// at once. Returns when every record has been answered, or at the first failure (the window gone
// or silent for the time-out). A record larger than a frame is not sent and counts as answered,
// as SendCopyData returns 0 for it. The number of records answered.
std::size_t SendCopyDataMany(HWND hwnd, WPARAM wParam, std::uintptr_t dwData,
                             std::span<const std::string_view> records);

// Queues a message without waiting for it to be handled; nonzero when it was handed over.
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The length of the window's title, 0..wire::kMaxPayload (a window that claims more is held to
// what one message carries); 0 when the window is gone.
int GetWindowTextLengthA(HWND hwnd);

// Copies at most maxCount - 1 characters of the title and a NUL into `buffer`; returns the number
// of characters copied (0 when the window is gone).
int GetWindowTextA(HWND hwnd, char* buffer, int maxCount);

// The message time-out of this process in milliseconds. Each thread has its own connection to a
// window, so one thread waiting for a reply never holds up another thread's messages.
void SetMessageTimeout(int ms);
int MessageTimeout();

// While it lives, the messages this thread sends use a time-out of their own.
class ScopedMessageTimeout {
public:
    explicit ScopedMessageTimeout(int ms);
    ~ScopedMessageTimeout();
    ScopedMessageTimeout(const ScopedMessageTimeout&) = delete;
    ScopedMessageTimeout& operator=(const ScopedMessageTimeout&) = delete;

private:
    int before_;
};

} // namespace kj::win
