#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kj::files {

// The whole file as bytes, taken with one read of its size; nothing when it cannot be opened or
// read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

// What became of reading a small file that the program keeps its own state in.
struct SmallFile {
    enum class Status {
        Read,       // `bytes` holds the whole file
        Missing,    // no such file
        NotRegular, // a folder, a FIFO, a device or a socket: never read
        TooBig,     // more bytes than the caller allows
        Unreadable, // it could not be opened or read
    };
    Status status = Status::Missing;
    std::string bytes;
};

// The whole of a regular file of at most `maxBytes` bytes. It is opened without blocking and
// only a regular file is read, so a FIFO or a device put in the file's place can neither hold
// the caller up nor feed it without end.
SmallFile ReadSmallFile(const std::filesystem::path& file, std::size_t maxBytes);

// Replaces `file` with `contents` so that a crash or a full disk leaves either the old or the new
// file, never a torn one: the contents are written and synced into a file without a name, which
// is then named ".<name>.new" beside `file` and renamed over it, and the folder is synced. A
// writer killed while writing leaves nothing; killed between naming and renaming, it leaves that
// one complete file, which the next write replaces. (A file system without unnamed files gets a
// hidden temporary file of a unique name instead.) The new file keeps the permission bits of the
// one it replaces. False on failure, with the old file untouched and `error` (when given) saying
// why.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         std::string* error = nullptr);

// The same, for contents too big to hold whole: `produce` hands its pieces in order to `write`,
// which writes each one at once (hand it large pieces) and says false once a write has failed.
using Producer = std::function<void(const std::function<bool(std::string_view)>& write)>;
bool WriteFileAtomically(const std::filesystem::path& file, const Producer& produce,
                         std::string* error = nullptr);

} // namespace kj::files
