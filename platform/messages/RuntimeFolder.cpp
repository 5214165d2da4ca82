/*
 * Finds or creates a folder for window sockets that only this user can enter, and turns class
 * names into file names inside it. RuntimeFolder tries a folder under $XDG_RUNTIME_DIR first and
 * otherwise one under /tmp named by the effective uid. PrivateFolder checks each candidate before
 * it is used. The path helpers only join strings, so they expect a folder that RuntimeFolder
 * returned.
 */
#include "platform/messages/RuntimeFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kj::net {

namespace {

// True when `path` is a directory of ours that nobody else may enter; creates it when missing.
bool PrivateFolder(const std::string& path, bool create, std::string* error) {
    // EEXIST is not a failure here: the lstat check below decides whether the entry already at the
    // path may be used.
    if (create && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // lstat rather than stat, so a symbolic link is seen as a link and then rejected by the
    // S_ISDIR test.
    if (::lstat(path.c_str(), &st) != 0) {
        if (error)
            *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        if (error)
            *error = path + " is not a private folder of this user";
        return false;
    }
    return true;
}

} // namespace

std::string RuntimeFolder(std::string* error) {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    // The XDG folder itself is only checked, never created, and its failure is silent, so the /tmp
    // fallback runs instead.
    if (xdg && *xdg == '/' && PrivateFolder(xdg, false, nullptr)) {
        const std::string folder = std::string(xdg) + "/kestrivane-windows";
        return PrivateFolder(folder, true, error) ? folder : std::string();
    }
    const std::string folder = "/tmp/kestrivane-windows-" + std::to_string(geteuid());
    return PrivateFolder(folder, true, error) ? folder : std::string();
}

std::string EncodeClassName(std::string_view className) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < className.size(); ++i) {
        const auto c = static_cast<unsigned char>(className[i]);
        // Only a leading '.' is escaped, so no encoded name starts with a dot; '/' (0x2F) becomes
        // "%2F".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || (c == '.' && i > 0);
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string WindowSocketPath(const std::string& folder, std::string_view className) {
    return folder + "/" + EncodeClassName(className) + ".sock";
}

std::string WindowLockPath(const std::string& folder, std::string_view className) {
    return folder + "/" + EncodeClassName(className) + ".lock";
}

} // namespace kj::net
