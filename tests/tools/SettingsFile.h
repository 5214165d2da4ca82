#pragma once

// Reads a value back from a jukebox.ini written by a test, the way the jukebox reads its
// settings: case-free section and key names, the value after the first "=" with the blanks
// around it removed, then converted to a number as the settings' value forms say.
//
// Stand-in until the profile reader of platform/profile is on main; then these checks
// should read through it instead.

#include <QFile>
#include <QString>
#include <QStringList>
#include <cmath>
#include <optional>

namespace settingsfile {

inline void write(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0)
        qFatal("cannot write %s", qPrintable(path));
}

inline std::optional<QString> read(const QString& path, const QString& section,
                                   const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool inSection = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            inSection = line.mid(1, line.size() - 2).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (inSection && eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return std::nullopt;
}

// A key code: the text as a 16-bit integer.
inline std::optional<qint16> keyCode(const QString& text) {
    bool ok = false;
    const short value = text.toShort(&ok);
    return ok ? std::optional<qint16>(value) : std::nullopt;
}

// A colour: the text as a 32-bit integer, a fraction rounded half to even.
inline std::optional<qint32> colour(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value < -2147483648.0 || value > 2147483647.0)
        return std::nullopt;
    return qint32(std::nearbyint(value));
}

} // namespace settingsfile
