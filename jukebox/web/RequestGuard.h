// Watches the bytes a client sends, request after request, and tells when one breaks the limits
// before the HTTP parser has buffered it: a header block past kMaxHeaderBytes, a body announced
// or sent past kMaxBodyBytes, or a body of unknown length.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace kj::web {

inline constexpr std::size_t kMaxHeaderBytes = 8 * 1024;
inline constexpr std::size_t kMaxBodyBytes = 4 * 1024;

enum class Breach {
    None,
    HeaderTooLarge, // 431
    BodyTooLarge,   // 413
    LengthRequired, // 411: a chunked body, whose size is not known beforehand
};

class RequestGuard {
public:
    // The next bytes received; the first breach stays.
    Breach Feed(const QByteArray& bytes);
    // Whether part of a request has arrived that has not yet ended.
    bool Partway() const { return !header_.isEmpty() || bodyLeft_ > 0; }

private:
    Breach HeaderEnded();

    QByteArray header_;         // the current request's header block so far
    std::int64_t bodyLeft_ = 0; // bytes of the current request's body still to come
    Breach breach_ = Breach::None;
};

} // namespace kj::web
