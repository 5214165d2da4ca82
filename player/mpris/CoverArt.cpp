/*
 * Finds a picture for the playing song and hands it out as a file URL. The constructor first
 * clears folders left by earlier runs, then makes this run's folder and locks a marker file in it.
 * urlFor deletes the last written picture and tries the embedded pictures through writeEmbedded,
 * which writes one under a fresh numbered name. Failing that, it names the first picture
 * FolderPictures finds beside the song.
 */
#include "player/mpris/CoverArt.h"

#include "media/covers/CoverPictures.h"
#include "media/covers/Covers.h"
#include "media/tags/SongTags.h"
#include "platform/files/UniqueFd.h"
#include "player/mpris/MprisRules.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kj::player::mpris {
namespace {

constexpr char kFolderPrefix[] = "winamp-covers-";
constexpr char kLockName[] = ".in-use";

QString BaseFolder() {
    // Falls back to the temporary folder when the variable is unset, empty, or names a folder that
    // does not exist.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && QDir(QString::fromLocal8Bit(runtime)).exists()
               ? QString::fromLocal8Bit(runtime)
               : QDir::tempPath();
}

// Removes the picture folders in `base` of this user that no running player holds (by the lock
// on its marker file, which ends with the process that took it). Links and other users' folders
// are left alone.
void RemoveStaleFolders(const QString& base) {
    const QStringList names = QDir(base).entryList({QString::fromLatin1(kFolderPrefix) + u'*'},
                                                   QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QByteArray folder = QFile::encodeName(base + u'/' + name);
        // lstat does not follow links, so a link with a folder's name fails the directory test and
        // is skipped, as is a folder owned by another user.
        struct stat st {};
        if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::getuid())
            continue;
        const UniqueFd lock(
            ::open((folder + '/' + kLockName).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        // A failed non-blocking lock means another process holds the marker. A missing marker, or
        // one that can be locked, marks the folder as left behind.
        const bool inUse = lock && ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0;
        if (!inUse)
            QDir(QFile::decodeName(folder)).removeRecursively();
    }
}

QString TemplateFolder() {
    const QString base = BaseFolder();
    // Runs before this run's own folder is made, so it cannot remove that folder.
    RemoveStaleFolders(base);
    return base + u'/' + QString::fromLatin1(kFolderPrefix) + QStringLiteral("XXXXXX");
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

CoverArt::CoverArt() : dir_(TemplateFolder()) {
    if (!dir_.isValid())
        return;
    lock_.reset(::open(QFile::encodeName(dir_.filePath(QString::fromLatin1(kLockName))).constData(),
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lock_)
        ::flock(lock_.get(), LOCK_EX | LOCK_NB);
}

QString CoverArt::urlFor(const std::string& songPath) {
    removeWritten();
    if (QString file = writeEmbedded(songPath); !file.isEmpty())
        return FileUrl(file.toStdString());
    const auto beside = media::FolderPictures(std::filesystem::path(songPath).parent_path(), false);
    if (beside.empty())
        return {};
    return FileUrl(beside.front().string());
}

QString CoverArt::writeEmbedded(const std::string& songPath) {
    if (!dir_.isValid())
        return {};
    auto pictures = tags::ReadPictures(songPath);
    // Front covers move first, each group keeping its tag order, so the first usable front cover
    // wins.
    std::stable_partition(pictures.begin(), pictures.end(), [](const tags::Picture& p) {
        return p.role == tags::PictureRole::Front;
    });
    for (const tags::Picture& p : pictures) {
        const QString extension = Extension(p.data);
        if (extension.isEmpty() || p.data.size() > media::kMaxPictureBytes)
            continue;
        // A new name for each song, so that a remote never shows a cached picture of another.
        QFile file(dir_.filePath(QStringLiteral("cover-%1").arg(++count_) + extension));
        // A failed or short write removes the partial file and gives up on the embedded pictures,
        // leaving urlFor to fall back to the pictures beside the song.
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
