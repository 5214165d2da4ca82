#pragma once
// The client side of a player's output monitor: what the player plays, in the capture format
// (CaptureFormat.h: byte 2k left, 2k+1 right, 128 = silence), one buffer at the
// real-time pace; silence while the player is paused or stopped.
//
//   kj::capture::OutputMonitor monitor;
//   if (monitor.open()) {                       // the player's window
//       kj::capture::Buffer buffer;
//       while (monitor.read(buffer, 1000) == kj::capture::OutputMonitor::Read::Filled)
//           draw(buffer);
//   }
//
// A buffer the reader is too slow to take is dropped by the player, so a reader always gets the
// latest sound rather than a growing backlog. One OutputMonitor is used from one thread at a time.
#include "platform/capture/CaptureFormat.h"
#include "platform/messages/PlayerMessageTable.h"
#include "platform/messages/Socket.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kj::capture {

class OutputMonitor {
public:
    enum class Read {
        Filled,   // `out` holds the next buffer
        TimedOut, // nothing arrived within the time-out; the monitor stays open
        Closed,   // the player has gone (or was never reached); isOpen() is now false
    };

    // Subscribes to the output of the window of `className`; false when no such window answers.
    bool open(const std::string& className = win::player::kWindowClass);
    bool isOpen() const { return static_cast<bool>(fd_); }
    void close() { fd_.reset(); }

    // Blocks (without spinning) until the next buffer arrives or `timeoutMs` passes.
    Read read(std::span<std::uint8_t, kBufferBytes> out, int timeoutMs);

    // The connection, readable when a buffer waits (for poll/epoll); -1 when closed.
    int fd() const { return fd_.get(); }

private:
    net::UniqueFd fd_;
    std::vector<std::uint8_t> packet_; // room for the largest frame, kept between reads
};

} // namespace kj::capture
