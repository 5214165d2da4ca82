#pragma once
// The client side of a player's output monitor: what the player plays, as 11025 Hz stereo
// unsigned 8-bit sound (byte 2k left, 2k+1 right, 128 = silence), delivered in buffers of 512
// bytes (256 frames, 23.2 ms) at the real-time pace; silence while the player is paused or stopped.
//
//   kj::win::OutputMonitor monitor;
//   if (monitor.open()) {                       // the window of class "Winamp v1.x"
//       std::array<std::uint8_t, 512> buffer;
//       while (monitor.read(buffer, 1000) == kj::win::OutputMonitor::Read::Filled)
//           draw(buffer);
//   }
//
// A buffer the reader is too slow to take is dropped by the player, so a reader always gets the
// latest sound rather than a growing backlog. One OutputMonitor is used from one thread at a time.
#include "messages/Socket.h"

#include <cstdint>
#include <span>
#include <string>

namespace kj::win {

class OutputMonitor {
public:
    static constexpr int kSampleRate = 11025;
    static constexpr int kChannels = 2;
    static constexpr std::size_t kBufferBytes = 512;

    enum class Read {
        Filled,   // `out` holds the next buffer
        TimedOut, // nothing arrived within the time-out; the monitor stays open
        Closed,   // the player has gone (or was never reached); isOpen() is now false
    };

    // Subscribes to the output of the window of `className`; false when no such window answers.
    bool open(const std::string& className = "Winamp v1.x");
    bool isOpen() const { return static_cast<bool>(fd_); }
    void close() { fd_.reset(); }

    // Blocks (without spinning) until the next buffer arrives or `timeoutMs` passes.
    Read read(std::span<std::uint8_t, kBufferBytes> out, int timeoutMs);

    // The connection, readable when a buffer waits (for poll/epoll); -1 when closed.
    int fd() const { return fd_.get(); }

private:
    net::UniqueFd fd_;
};

} // namespace kj::win
