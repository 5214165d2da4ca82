/*
 * Turns artist names into sort keys, and typed search text into a full-text query made of quoted
 * word prefixes.
 */
#include "jukebox/index/TextRules.h"

#include <QRegularExpression>
#include <QStringList>

namespace kj::index {

std::string SortName(const QString& artist) {
    QString folded;
    // NFKD splits "É" into "E" and a combining accent; dropping the non-spacing marks and then
    // case folding leaves "e".
    const QString decomposed = artist.trimmed().normalized(QString::NormalizationForm_KD);
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    folded = folded.toCaseFolded();
    // The article is checked after folding, so "THE WHO" loses it too.
    if (folded.startsWith(u"the ") && folded.size() > 4)
        folded = folded.mid(4).trimmed();
    return folded.toStdString();
}

std::string MatchQuery(std::string_view typed) {
    const QString text = QString::fromUtf8(typed.data(), qsizetype(typed.size()));
    std::string query;
    for (const QString& word :
         text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        bool hasWordCharacter = false;
        for (const QChar c : word)
            hasWordCharacter = hasWordCharacter || c.isLetterOrNumber();
        if (!hasWordCharacter)
            continue;
        if (!query.empty())
            query += ' ';
        query += '"';
        // Inner quotes are doubled so they stay plain text inside the phrase: typed ab"c becomes
        // "ab""c"*.
        for (const char c : word.toStdString())
            query += c == '"' ? std::string("\"\"") : std::string(1, c);
        query += "\"*";
    }
    return query;
}

} // namespace kj::index
