/*
 * Two layers serve the phone page. Listener takes each TCP connection first, refuses it when too
 * many are open in all or from its address, feeds every received byte to that connection's
 * RequestGuard before Qt's HTTP server reads them, and closes idle or slow connections on a sweep
 * every second. WebServer is Qt's HTTP server bound to that listener: it turns each parsed request
 * into an HttpRequest, has the Api answer it, writes the answer with the common headers, and tells
 * the listener the connection was answered.
 */
#include "jukebox/web/WebServer.h"

#include "jukebox/controller/Controller.h"
#include "jukebox/core/Report.h"
#include "jukebox/web/RequestGuard.h"
#include "media/covers/Covers.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <tuple>

namespace kj::web {
namespace {

constexpr qint64 kReadBufferBytes = 32 * 1024;
// A client whose unread answers pile up past this many bytes loses its connection in Received.
constexpr qint64 kMaxUnsentBytes = 1024 * 1024;
constexpr std::chrono::seconds kSweepEvery{1};

QString AddressText(const QHostAddress& address) {
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : address.toString();
}

QByteArray MethodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    default:
        return "OTHER";
    }
}

// A request refused before it was parsed: answered and the connection closed.
void Refuse(QTcpSocket* socket, Breach breach) {
    const auto [status, reason, text] = [&]() -> std::tuple<int, const char*, const char*> {
        switch (breach) {
        case Breach::HeaderTooLarge:
            return {431, "Request Header Fields Too Large", "Header too large"};
        case Breach::BodyTooLarge:
            return {413, "Payload Too Large", "Body too large"};
        default:
            return {411, "Length Required", "Length required"};
        }
    }();
    // The answer is built by hand because Qt's server never sees this request. For example, 413
    // answers {"error":"Body too large"} with Content-Length 26.
    const QByteArray body = QByteArray(R"({"error":")") + text + R"("})";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\n";
    head += "Content-Type: application/json\r\nConnection: close\r\n";
    head += QByteArray("Content-Security-Policy: ") + kContentSecurityPolicy + "\r\n";
    head += "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    socket->write(head + body);
    socket->flush();
    // The socket closes once the written answer has gone out.
    socket->disconnectFromHost();
}

} // namespace

// ---- Listener ------------------------------------------------------------------------------

Listener::Listener(ConnectionLimits limits, QObject* parent) : QTcpServer(parent), limits_(limits) {
    // The timer is not started here: incomingConnection starts it with a connection, and Sweep
    // stops it when none is left.
    sweep_.setInterval(kSweepEvery);
    connect(&sweep_, &QTimer::timeout, this, &Listener::Sweep);
}

// The sockets go with the listener; their last signals find nothing of it.
Listener::~Listener() {
    // The sockets are children, deleted by the QObject base after watches_ is gone; cutting their
    // signals here keeps each socket's destroyed handler from erasing from that map.
    for (const auto& [socket, watch] : watches_)
        socket->disconnect(this);
}

int Listener::Connections() const {
    return int(watches_.size());
}

void Listener::Answered(QTcpSocket* socket) {
    // An answer counts as activity for the idle limit, just like a byte received.
    if (const auto it = watches_.find(socket); it != watches_.end())
        it->second.last = Clock::now();
}

void Listener::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QString address = AddressText(socket->peerAddress());
    const auto fromThere = std::count_if(watches_.begin(), watches_.end(), [&](const auto& w) {
        return w.second.address == address;
    });
    // With the defaults, a 65th connection from one address is aborted before any byte is read,
    // even while fewer than 512 are open in all.
    if (int(watches_.size()) >= limits_.connections || fromThere >= limits_.perAddress) {
        socket->abort();
        delete socket;
        return;
    }
    const auto now = Clock::now();
    watches_[socket] = Watch{{}, now, now, address};
    socket->setReadBufferSize(kReadBufferBytes);
    // Each answer goes out at once, whatever the client has acknowledged so far.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // The watch is erased when the socket is destroyed, whichever path deletes it, so watches_
    // holds only live sockets.
    connect(socket, &QObject::destroyed, this, [this, socket] { watches_.erase(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Connected before Qt's server connects its own: the bytes are weighed before it reads them.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Received(socket); });
    if (!sweep_.isActive())
        sweep_.start();
    // Qt's server, bound in Listen, takes the socket from this pending queue.
    addPendingConnection(socket);
}

void Listener::Received(QTcpSocket* socket) {
    const auto it = watches_.find(socket);
    if (it == watches_.end())
        return;
    Watch& w = it->second;
    w.last = Clock::now();
    // Bytes that arrive with no request under way start the clock for the slow-request limit.
    if (!w.guard.Partway())
        w.begun = w.last;
    // A client that asks on and on without reading its answers is let go.
    if (socket->bytesToWrite() > kMaxUnsentBytes) {
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        socket->abort();
        return;
    }
    // peek leaves the bytes in place for Qt's server, which reads them after this handler.
    const Breach breach = w.guard.Feed(socket->peek(socket->bytesAvailable()));
    if (breach == Breach::None)
        return;
    // Qt's server is not to parse what is refused.
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    Refuse(socket, breach);
}

// Idle connections, and requests sent too slowly, are closed.
void Listener::Sweep() {
    const auto now = Clock::now();
    std::vector<QTcpSocket*> stale;
    for (auto& [socket, w] : watches_)
        if (now - w.last >= limits_.idle || (w.guard.Partway() && now - w.begun >= limits_.request))
            stale.push_back(socket);
    for (QTcpSocket* socket : stale) {
        // The sockets are closed only after the walk over watches_ is done; their removal from it
        // comes later, with the destroyed signal.
        socket->abort();
        socket->deleteLater();
    }
    if (watches_.empty())
        sweep_.stop();
}

// ---- WebServer ------------------------------------------------------------------------------

WebServer::WebServer(Controller& controller, Api::CatalogOf catalog,
                     const JukeboxSettings& settings, std::filesystem::path coversFolder,
                     ConnectionLimits limits)
    : api_(controller, std::move(catalog), settings, std::move(coversFolder)),
      listener_(new Listener(limits, this)) {}

// The connections close while the server that answers them is still whole.
WebServer::~WebServer() {
    // Deleting the listener here closes its sockets while api_ still exists, rather than in the
    // QObject base after api_ is destroyed.
    delete listener_;
}

std::optional<quint16> WebServer::Listen(const std::string& address, quint16 port) {
    // An address that does not parse gives a null host, so Listen fails without trying the port.
    const QHostAddress host = address.empty() ? QHostAddress(QHostAddress::Any)
                                              : QHostAddress(QString::fromStdString(address));
    if (host.isNull() || !listener_->listen(host, port))
        return std::nullopt;
    // Qt's server is handed the listener's connections only once it listens.
    bind(listener_);
    return listener_->serverPort();
}

bool WebServer::PortInUse() const {
    // This reads the error left by the last listen call, so it tells something only after Listen
    // returned none.
    return listener_->serverError() == QAbstractSocket::AddressInUseError;
}

bool WebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    HttpRequest r;
    r.method = MethodName(request.method());
    r.path = request.url().path(QUrl::FullyDecoded);
    r.query = request.url().query(QUrl::FullyEncoded);
    // Several Cookie headers are joined into one: "a=1" and "b=2" give "a=1; b=2".
    for (const auto& [name, value] : request.headers()) {
        const QByteArray lower = name.toLower();
        if (lower == "cookie")
            r.cookies += (r.cookies.isEmpty() ? "" : "; ") + value;
        else if (lower == "content-type")
            r.contentType = value;
    }
    r.body = request.body();
    r.address = AddressText(request.remoteAddress());
    const HttpResponse response = api_.Handle(r, Clock::now());

    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
    responder.writeHeader("Content-Type", response.contentType);
    // These are the same headers Refuse writes by hand, so every answer carries them.
    responder.writeHeader("Content-Security-Policy", kContentSecurityPolicy);
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    responder.writeHeader("Referrer-Policy", "no-referrer");
    for (const auto& [name, value] : response.headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    responder.writeBody(response.body);
    // The connection counts as active again only once a whole request is answered.
    listener_->Answered(socket);
    return true;
}

void WebServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

std::unique_ptr<WebServer> StartWebPage(Controller& controller) {
    const JukeboxSettings& settings = controller.Settings();
    // Port 0 means no page, so no server is made.
    if (settings.web.port == 0)
        return nullptr;
    auto server = std::make_unique<WebServer>(
        controller, [&controller] { return controller.Catalog(); }, settings,
        media::CoversFolder(controller.ProgramFolder()));
    if (server->Listen(settings.web.bind, settings.web.port))
        return server;
    const std::string port = std::to_string(settings.web.port);
    const std::string text =
        server->PortInUse()
            ? "Web page off: port " + port + " is in use"
            : "Web page off: cannot listen on " +
                  (settings.web.bind.empty() ? "port " : settings.web.bind + " port ") + port;
    Report(text);
    controller.ShowStatus(text);
    // The server made for the failed listen is destroyed on return.
    return nullptr;
}

} // namespace kj::web
