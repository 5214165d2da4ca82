#pragma once
// Where window sockets live: a folder only this user can enter.
//
// The folder is "kestrivane-windows" inside $XDG_RUNTIME_DIR, or "/tmp/kestrivane-windows-<uid>"
// when that variable is unset or unusable. It is created with mode 0700; an existing one is used
// only when it is a real directory (no symbolic link) owned by this user with no access for group
// or others. A window of class C is the socket "<folder>/<encoded C>.sock", guarded by the lock
// file "<encoded C>.lock" that its owner holds for as long as the window exists.
#include <string>
#include <string_view>

namespace kj::net {

// The checked runtime folder, created when missing; empty on failure with the reason in `error`.
std::string RuntimeFolder(std::string* error = nullptr);

// A class name as a single safe file name: letters, digits, '-', '_' and inner '.' stay, every
// other byte becomes %XX. "Winamp v1.x" gives "Winamp%20v1.x".
std::string EncodeClassName(std::string_view className);

// The socket path of a window class in `folder`.
std::string WindowSocketPath(const std::string& folder, std::string_view className);
std::string WindowLockPath(const std::string& folder, std::string_view className);

} // namespace kj::net
