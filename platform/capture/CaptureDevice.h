#pragma once

// One open wave-input device: it fills a buffer of the capture format (CaptureFormat.h) at the
// real-time pace, one buffer at a time.

#include "platform/capture/CaptureFormat.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace kj::capture {

enum class Wait {
    Filled,   // the buffer holds the next 23.2 ms of sound
    TimedOut, // nothing yet: the buffer stays queued and keeps filling
    Gone,     // the device has stopped for good
};

// Closing is destruction.
class CaptureDevice {
public:
    virtual ~CaptureDevice() = default;

    // Queues a buffer unless one is already filling, then blocks (without spinning) until it is
    // full, the time-out passes or the device has gone. Sound that arrives while no buffer is
    // queued is not recorded.
    virtual Wait waitForBuffer(Buffer& into, std::chrono::milliseconds timeout) = 0;

    // Takes back a buffer being filled; what it holds is dropped.
    virtual void reset() = 0;

    // A descriptor that turns readable when sound has arrived, for an event loop to watch; a
    // wait with a zero time-out then takes the buffer without blocking.
    virtual int readyFd() const = 0;

    // After a zero wait that gave nothing: how long until a buffer already received is due
    // (buffers are handed out evenly), or nothing when the next one is still to arrive.
    virtual std::optional<std::chrono::milliseconds> dueIn() const { return std::nullopt; }
};

} // namespace kj::capture
