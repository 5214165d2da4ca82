// The phone page's byte limits over any stream a client may send: however the bytes arrive in
// pieces, the same breach is found, and only a stream that breaks a limit is refused.
#include "fuzz/FuzzSupport.h"
#include "jukebox/web/RequestGuard.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    kj::web::RequestGuard whole;
    const kj::web::Breach once = whole.Feed(bytes);

    // Cut where the first byte says, then byte by byte for the first 64 bytes.
    const qsizetype cut = size ? qsizetype(data[0]) * qsizetype(size) / 256 : 0;
    kj::web::RequestGuard two;
    two.Feed(bytes.left(cut));
    FUZZ_CHECK(two.Feed(bytes.mid(cut)) == once);
    kj::web::RequestGuard bytewise;
    kj::web::Breach last = kj::web::Breach::None;
    for (qsizetype i = 0; i < std::min<qsizetype>(bytes.size(), 64); ++i)
        last = bytewise.Feed(bytes.mid(i, 1));
    last = bytewise.Feed(bytes.mid(64));
    FUZZ_CHECK(last == once);

    // A stream shorter than the header limit with no body announced breaks nothing by size.
    if (size <= kj::web::kMaxHeaderBytes && !bytes.toLower().contains("content-length") &&
        !bytes.toLower().contains("transfer-encoding"))
        FUZZ_CHECK(once == kj::web::Breach::None);
    return 0;
}
