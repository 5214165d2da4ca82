// One HTTP exchange of the phone page as its rules see it: what was asked and what is answered,
// free of sockets so that the rules can be tested without a server.
#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace kj::web {

struct HttpRequest {
    QByteArray method;      // "GET", "POST", ...
    QString path;           // decoded, without the query
    QString query;          // as sent, without the "?"
    QByteArray cookies;     // the "Cookie" header as sent
    QByteArray contentType; // the "Content-Type" header as sent
    QByteArray body;
    QString address; // the client's address
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers; // beyond those every response has
};

// The headers every response carries: the page may load its own script, style and pictures and
// nothing else, run no inline script, and be framed nowhere.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

} // namespace kj::web
