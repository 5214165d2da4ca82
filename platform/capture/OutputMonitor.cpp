/*
 * Subscribes to a player window's audio over its socket in the runtime folder, then reads one
 * 512-byte buffer per Audio frame.
 */
#include "platform/capture/OutputMonitor.h"

#include "platform/messages/RuntimeFolder.h"
#include "platform/messages/WindowMessages.h"
#include "platform/messages/WireFormat.h"

#include <cstring>
#include <vector>

namespace kj::capture {

bool OutputMonitor::open(const std::string& className) {
    // Reset first, so any failure below leaves the monitor closed.
    fd_.reset();
    const std::string folder = net::RuntimeFolder();
    if (folder.empty())
        return false;
    const int timeout = win::MessageTimeout();
    net::UniqueFd fd = net::ConnectTo(net::WindowSocketPath(folder, className), timeout);
    if (!fd)
        return false;
    std::vector<std::uint8_t> packet;
    // The window speaks first with a Hello frame; Subscribe is sent only after it, and the
    // descriptor is kept only when both steps succeed.
    if (net::RecvPacket(fd.get(), packet, wire::kMaxFrame, timeout) != net::RecvStatus::Ok)
        return false;
    const auto hello = wire::Decode(packet);
    if (!hello || hello->type != wire::FrameType::Hello)
        return false;
    if (!net::SendPacket(fd.get(), wire::Encode(wire::FrameType::Subscribe, 0, 0, 0), timeout))
        return false;
    fd_ = std::move(fd);
    return true;
}

OutputMonitor::Read OutputMonitor::read(std::span<std::uint8_t, kBufferBytes> out, int timeoutMs) {
    if (!fd_)
        return Read::Closed;
    // Received into the same memory each time: clearing a fresh frame's room (64 KB) for each
    // 512-byte buffer was most of the capture's own work.
    packet_.resize(wire::kMaxFrame);
    // One deadline covers the whole call: the time left is recomputed on each pass, so skipped
    // frames do not stretch the wait. A negative time-out counts as zero.
    const auto deadline = net::NowMs() + std::max(timeoutMs, 0);
    for (;;) {
        const auto left = static_cast<int>(std::max<std::int64_t>(0, deadline - net::NowMs()));
        std::size_t size = 0;
        const auto status = net::RecvPacket(fd_.get(), std::span(packet_), size, left);
        if (status == net::RecvStatus::TimedOut)
            return Read::TimedOut;
        const auto frame = status == net::RecvStatus::Ok
                               ? wire::Decode(std::span(packet_).first(size))
                               : std::optional<wire::Frame>{};
        // A receive error, an undecodable frame or any frame that is not Audio closes the monitor;
        // later reads give Closed until open() succeeds again.
        if (!frame || frame->type != wire::FrameType::Audio) {
            fd_.reset();
            return Read::Closed;
        }
        if (frame->payload.size() != kBufferBytes)
            continue; // not a buffer of ours: skip it
        std::memcpy(out.data(), frame->payload.data(), kBufferBytes);
        return Read::Filled;
    }
}

} // namespace kj::capture
