/*
 * Works out the address the phone page is reached at. A set URL wins; otherwise the address is
 * built from the first IPv4 address of the machine's up and running interfaces that is not
 * loopback, plus the port. PageAddress asks the interfaces only when that choice is needed, and
 * passes them to PageAddressFor, which holds the choice so it can be tried with any list of
 * addresses.
 */
#include "jukebox/web/PageAddress.h"

#include "jukebox/settings/JukeboxSettings.h"

#include <QNetworkInterface>

namespace kj::web {

std::string PageAddressFor(std::uint16_t port, const std::string& url,
                           const QList<QHostAddress>& addresses) {
    if (port == 0)
        return {};
    if (!url.empty())
        return url;
    for (const QHostAddress& a : addresses)
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return "http://" + a.toString().toStdString() + ":" + std::to_string(port) + "/";
    return {};
}

std::string PageAddress(const JukeboxSettings& settings) {
    const auto& web = settings.web;
    // The interfaces are asked only when the address is not set.
    return PageAddressFor(web.port, web.url,
                          web.port && web.url.empty() ? MachineAddresses() : QList<QHostAddress>{});
}

QList<QHostAddress> MachineAddresses() {
    QList<QHostAddress> addresses;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        for (const QNetworkAddressEntry& entry : i.addressEntries())
            addresses.append(entry.ip());
    }
    return addresses;
}

} // namespace kj::web
