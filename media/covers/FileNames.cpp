/*
 * Decodes a file name's bytes as UTF-8, falling back to Windows-1252 (which maps every byte) when
 * they are not valid UTF-8.
 */
#include "media/covers/FileNames.h"

#include "media/id3/Windows1252.h"

#include <QStringDecoder>

namespace kj::media {

QString FileNameText(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return utf8.hasError() ? id3::fromWindows1252(bytes) : text;
}

} // namespace kj::media
