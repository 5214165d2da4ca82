// The phone page's server, on the jukebox's own event loop: Qt's HTTP server parses the requests
// and the Api answers them. Its connections come through a listener of ours, which bounds what Qt's
// server does not: the connections kept, the header and body sizes, and clients that are idle or
// send a request slowly, so that no client holds up the jukebox or fills its memory.
#pragma once

#include "jukebox/web/Api.h"
#include "jukebox/web/RequestGuard.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

class QTcpSocket;

namespace kj::web {

struct ConnectionLimits {
    int connections = 512;                    // in all; beyond, a new one is closed at once
    int perAddress = 64;                      // from one address
    std::chrono::milliseconds idle{20000};    // nothing received or sent for that long
    std::chrono::milliseconds request{10000}; // a request begun and not ended in that time
};

// Accepts connections and watches each one's bytes before Qt's server reads them.
class Listener : public QTcpServer {
    Q_OBJECT
public:
    explicit Listener(ConnectionLimits limits, QObject* parent = nullptr);
    ~Listener() override;
    int Connections() const;
    // A request from `socket` has been parsed whole and answered.
    void Answered(QTcpSocket* socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // What is known of one connection.
    struct Watch {
        RequestGuard guard;
        Clock::time_point last, begun; // the last byte in or out; the first of a request under way
        QString address;
    };
    void Received(QTcpSocket* socket);
    void Sweep();
    ConnectionLimits limits_;
    QTimer sweep_;
    std::unordered_map<QTcpSocket*, Watch> watches_;
};

class WebServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    WebServer(Controller& controller, Api::CatalogOf catalog, const JukeboxSettings& settings,
              std::filesystem::path coversFolder, ConnectionLimits limits = {});
    ~WebServer() override;

    // Listens on `address` (empty: every address) and `port` (0: one the system picks). The
    // port listened on; none when it could not be bound.
    std::optional<quint16> Listen(const std::string& address, quint16 port);
    int Connections() const { return listener_->Connections(); }
    // Why the last Listen failed: the port is another program's.
    bool PortInUse() const;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Api api_;
    Listener* listener_; // owned as a child
};

// The server of the settings' "WebPort", listening; none when the port is 0. A port that cannot be
// bound is said on the standard error and the status line, and the jukebox runs on without it.
std::unique_ptr<WebServer> StartWebPage(Controller& controller);

} // namespace kj::web
