// A plain HTTP client over a real loopback socket for the phone page's tests: the exchange runs
// on a thread of its own while this thread handles the server's events, each bounded in time.
#pragma once

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <arpa/inet.h>
#include <chrono>
#include <future>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace kj::test {

struct HttpReply {
    int status = 0; // 0: no answer
    std::string head, body;
    // The value of header `name` (as written), empty when absent.
    std::string Header(const std::string& name) const {
        const auto at = head.find("\r\n" + name + ":");
        if (at == std::string::npos)
            return {};
        const auto start = head.find_first_not_of(' ', at + name.size() + 3);
        return head.substr(start, head.find("\r\n", start) - start);
    }
    QJsonObject Json() const {
        return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    }
};

// A connected socket to 127.0.0.1:`port` from `source` (another loopback address); -1 on failure.
inline int Connect(unsigned short port, const char* source = "127.0.0.1") {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends `raw` and reads one reply (up to its Content-Length, or until the server closes).
inline HttpReply Exchange(int fd, const std::string& raw) {
    HttpReply reply;
    for (std::size_t sent = 0; sent < raw.size();) {
        const ssize_t n = ::send(fd, raw.data() + sent, raw.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break; // the server may refuse before it has read everything
        sent += std::size_t(n);
    }
    std::string got;
    char buffer[16384];
    for (;;) {
        const auto end = got.find("\r\n\r\n");
        if (end != std::string::npos) {
            reply.head = got.substr(0, end + 2);
            const std::string cl = reply.Header("Content-Length");
            const std::size_t length = cl.empty() ? 0 : std::stoul(cl);
            if (got.size() >= end + 4 + length) {
                reply.body = got.substr(end + 4, length);
                reply.status = std::stoi(reply.head.substr(9, 3));
                return reply;
            }
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return reply;
        got.append(buffer, std::size_t(n));
    }
}

// Runs `work` on a thread while this one handles events; its result, or `fallback` after 10 s.
template <class Work, class Result = std::invoke_result_t<Work>>
Result WhileServing(Work work, Result fallback = {}) {
    auto future = std::async(std::launch::async, std::move(work));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() > end)
            return fallback; // the future's destructor waits for the socket's own timeout
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return future.get();
}

// One request on a connection of its own.
inline HttpReply Send(unsigned short port, const std::string& raw,
                      const char* source = "127.0.0.1") {
    return WhileServing([=] {
        const int fd = Connect(port, source);
        if (fd < 0)
            return HttpReply{};
        HttpReply reply = Exchange(fd, raw);
        ::close(fd);
        return reply;
    });
}

inline std::string Get(const std::string& path, const std::string& cookie = {}) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") + "\r\n";
}

inline std::string Post(const std::string& path, const std::string& body,
                        const std::string& cookie = {},
                        const std::string& type = "application/json") {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") + "\r\n" + body;
}

// "name=value" of the reply's Set-Cookie for `name`, empty when it sets none.
inline std::string CookieSet(const HttpReply& reply, const std::string& name) {
    for (std::size_t at = 0;
         (at = reply.head.find("\r\nSet-Cookie: " + name + "=", at)) != std::string::npos; ++at) {
        const std::size_t start = at + 14;
        return reply.head.substr(start, reply.head.find(';', start) - start);
    }
    return {};
}

} // namespace kj::test
