/*
 * Feed walks the received bytes as a small state machine. While a body is due, it skips that many
 * bytes; otherwise it gathers header lines until a blank line ends the block, and HeaderEnded then
 * sets how much body comes next. The first breach is held in breach_, so later calls return it
 * without reading any more.
 */
#include "jukebox/web/RequestGuard.h"

#include <QList>

namespace kj::web {

Breach RequestGuard::Feed(const QByteArray& bytes) {
    qsizetype at = 0;
    while (breach_ == Breach::None && at < bytes.size()) {
        if (bodyLeft_ > 0) {
            // Body bytes are only counted off and never kept, so a body split over several reads
            // is used up piece by piece.
            const qsizetype take = std::min<qsizetype>(bodyLeft_, bytes.size() - at);
            bodyLeft_ -= take;
            at += take;
            continue;
        }
        // Blank lines between requests are allowed before a request line.
        if (header_.isEmpty() && (bytes[at] == '\r' || bytes[at] == '\n')) {
            ++at;
            continue;
        }
        const qsizetype room = qsizetype(kMaxHeaderBytes) - header_.size();
        const qsizetype end = bytes.indexOf('\n', at);
        // A line is measured up to and including its newline, or to the end of the bytes when the
        // newline has not come yet. A partial line is appended now and finished by a later Feed.
        const qsizetype line = (end < 0 ? bytes.size() : end + 1) - at;
        if (line > room) {
            breach_ = Breach::HeaderTooLarge;
            break;
        }
        header_.append(bytes.constData() + at, line);
        at += line;
        if (end >= 0 && (header_.endsWith("\r\n\r\n") || header_.endsWith("\n\n")))
            breach_ = HeaderEnded();
    }
    return breach_;
}

// The header block is whole: the body's length is read from it, and the next request starts
// after the body.
Breach RequestGuard::HeaderEnded() {
    std::int64_t length = 0;
    for (const QByteArray& raw : header_.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines with no name before a colon are skipped.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "transfer-encoding")
            return Breach::LengthRequired;
        if (name == "content-length") {
            bool ok = false;
            const qlonglong n = value.toLongLong(&ok);
            // A value such as "12abc" or "-1" gives no body length to count by, so the request is
            // refused as 411.
            if (!ok || n < 0)
                return Breach::LengthRequired;
            if (n > qlonglong(kMaxBodyBytes))
                return Breach::BodyTooLarge;
            length = n;
        }
    }
    header_.clear();
    // The body left is 0 when no Content-Length came, so the next bytes start the next request's
    // header.
    bodyLeft_ = length;
    return Breach::None;
}

} // namespace kj::web
