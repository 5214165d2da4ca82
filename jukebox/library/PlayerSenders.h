#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

// The senders through which the library logic messages the player. Form1 routes them to the
// message layer; tests record them. The numbers are those of
// "platform/messages/PlayerMessageTable.h".
namespace kj::library {

struct PlayerSenders {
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
