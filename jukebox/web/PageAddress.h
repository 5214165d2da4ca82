// The phone page's address as the screen shows it and its QR code holds it.
#pragma once

#include <QHostAddress>
#include <QList>
#include <cstdint>
#include <string>

namespace kj {
struct JukeboxSettings;
}

namespace kj::web {

// `url` when set; else "http://<the first IPv4 address of `addresses` that is not loopback>:
// <port>/". Empty when `port` is 0 (no page) or no such address is there.
std::string PageAddressFor(std::uint16_t port, const std::string& url,
                           const QList<QHostAddress>& addresses);

// The address of the page `settings` serve ("WebPort", "WebUrl"); empty with no page.
std::string PageAddress(const JukeboxSettings& settings);

// The addresses of the machine's interfaces that are up and running, in the system's order.
QList<QHostAddress> MachineAddresses();

} // namespace kj::web
