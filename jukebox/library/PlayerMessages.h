#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

// The player messages the library logic sends. Form1 routes them to the message layer; tests
// record them. Numbers are the player's own message table.
namespace kj::library {

inline constexpr std::int64_t kClearPlaylist = 101;   // WM_USER 101: empty the playlist
inline constexpr std::int64_t kWritePlaylist = 120;   // WM_USER 120: write "winamp.m3u"
inline constexpr std::int64_t kSetCurrentEntry = 121; // WM_USER 121: entry n becomes current
inline constexpr std::int64_t kCurrentEntry = 125;    // WM_USER 125: reply is the current entry
inline constexpr std::uint64_t kAppendFile = 100;     // WM_COPYDATA dwData 100: append a file
inline constexpr std::int64_t kPlayPrevious = 40044;  // WM_COMMAND 40044
inline constexpr std::int64_t kPlay = 40045;          // WM_COMMAND 40045: play the current entry

struct PlayerMessages {
    // WM_USER with the command in lParam; the player's reply (0 when there is no player).
    std::function<std::int64_t(std::int64_t wParam, std::int64_t command)> user;
    // WM_COPYDATA: `data` is the whole record payload (cbData = data.size()).
    std::function<void(std::int64_t wParam, std::uint64_t dwData, std::string_view data)> copyData;
    // WM_COMMAND with the command id in wParam.
    std::function<void(std::int64_t id)> command;
    // Optional: WM_COPYDATA of many records in order, streamed without waiting for each reply
    // (each record a whole payload). When empty, `copyData` sends them one by one.
    std::function<void(std::int64_t wParam, std::uint64_t dwData,
                       std::span<const std::string_view> records)>
        copyDataMany = {};
};

} // namespace kj::library
