#include "player/mpris/CoverArt.h"

#include "jukebox/browser/cards/CoverPictures.h"
#include "jukebox/browser/cards/Covers.h"
#include "jukebox/tags/SongTags.h"
#include "player/mpris/MprisRules.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace kj::player::mpris {
namespace {

QString TemplateFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const QString base = runtime && *runtime && QDir(QString::fromLocal8Bit(runtime)).exists()
                             ? QString::fromLocal8Bit(runtime)
                             : QDir::tempPath();
    return base + QStringLiteral("/winamp-covers-XXXXXX");
}

// The extension that tells viewers the picture's kind; empty for a kind they may not know.
QString Extension(const QByteArray& data) {
    if (data.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral(".jpg");
    if (data.startsWith("\x89PNG"))
        return QStringLiteral(".png");
    if (data.startsWith("GIF8"))
        return QStringLiteral(".gif");
    return {};
}

} // namespace

CoverArt::CoverArt() : dir_(TemplateFolder()) {}

QString CoverArt::urlFor(const std::string& songPath) {
    removeWritten();
    if (QString file = writeEmbedded(songPath); !file.isEmpty())
        return FileUrl(file.toStdString());
    const auto beside =
        browser::FolderPictures(std::filesystem::path(songPath).parent_path(), false);
    if (beside.empty())
        return {};
    return FileUrl(beside.front().string());
}

QString CoverArt::writeEmbedded(const std::string& songPath) {
    if (!dir_.isValid())
        return {};
    auto pictures = tags::ReadPictures(songPath);
    std::stable_partition(pictures.begin(), pictures.end(), [](const tags::Picture& p) {
        return p.role == tags::PictureRole::Front;
    });
    for (const tags::Picture& p : pictures) {
        const QString extension = Extension(p.data);
        if (extension.isEmpty() || p.data.size() > browser::kMaxPictureBytes)
            continue;
        // A new name for each song, so that a remote never shows a cached picture of another.
        QFile file(dir_.filePath(QStringLiteral("cover-%1").arg(++count_) + extension));
        if (!file.open(QIODevice::WriteOnly) || file.write(p.data) != p.data.size() ||
            !file.flush()) {
            file.remove();
            return {};
        }
        written_ = file.fileName();
        return written_;
    }
    return {};
}

void CoverArt::removeWritten() {
    if (!written_.isEmpty())
        QFile::remove(written_);
    written_.clear();
}

} // namespace kj::player::mpris
