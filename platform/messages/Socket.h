#pragma once
// Unix-domain SOCK_SEQPACKET plumbing shared by both ends of a window connection: an owning file
// descriptor, the peer's uid, and packet I/O with a deadline.
#include "platform/files/UniqueFd.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kj::net {

using UniqueFd = kj::UniqueFd;

// The uid of the process at the other end of a connected Unix socket.
std::optional<uid_t> PeerUid(int fd);

// True when the peer runs as the same user as this process.
bool PeerIsSameUser(int fd);

// Connects to the socket at `path` within `timeoutMs`; checks that the listener runs as this
// user. An empty fd on failure, the reason in `error`.
UniqueFd ConnectTo(const std::string& path, int timeoutMs, std::string* error = nullptr);

// Sends one packet, waiting at most `timeoutMs` for room. False when it could not be sent.
bool SendPacket(int fd, std::span<const std::uint8_t> packet, int timeoutMs);

enum class RecvStatus { Ok, TimedOut, Closed, Oversized };

// Receives one packet into `buffer` (its length into `size`), waiting at most `timeoutMs`
// (0: only what is there, -1: no limit). A packet larger than the buffer is consumed and
// reported as Oversized.
RecvStatus RecvPacket(int fd, std::span<std::uint8_t> buffer, std::size_t& size, int timeoutMs);
// The same into a vector of at most `limit` bytes.
RecvStatus RecvPacket(int fd, std::vector<std::uint8_t>& out, std::size_t limit, int timeoutMs);

// Makes a connected socket blocking, each send and receive giving up after `timeoutMs`: one
// system call per packet on the hot path of a request and its reply.
bool SetIoTimeout(int fd, int timeoutMs);
// Several packets in one system call where they fit, so the peer wakes once for all of them,
// waiting at most `timeoutMs` for room (-1: as the socket's own time-out allows). The number
// sent, in order; errno tells why when it is short.
std::size_t SendPackets(int fd, std::span<const std::vector<std::uint8_t>> packets, int timeoutMs);
RecvStatus RecvPacketBlocking(int fd, std::span<std::uint8_t> buffer, std::size_t& size);

// The monotonic clock in milliseconds.
std::int64_t NowMs();

} // namespace kj::net
