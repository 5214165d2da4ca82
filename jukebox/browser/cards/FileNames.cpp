/*
 * Turns file-name bytes into text, as UTF-8 or as Windows-1252 when they are not valid UTF-8, and
 * shortens text by whole characters.
 */
#include "jukebox/browser/cards/FileNames.h"

#include "jukebox/id3/Windows1252.h"

#include <QStringDecoder>

namespace kj::browser {

QString FileNameText(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return utf8.hasError() ? id3::fromWindows1252(bytes) : text;
}

QString DropLastCharacters(const QString& text, int count) {
    qsizetype end = text.size();
    for (int dropped = 0; dropped < count; ++dropped) {
        if (end == 0)
            return {};
        --end;
        // A surrogate pair counts as one character, so dropping never splits one.
        if (end > 0 && text[end].isLowSurrogate() && text[end - 1].isHighSurrogate())
            --end;
    }
    return text.left(end);
}

} // namespace kj::browser
