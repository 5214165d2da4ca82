/*
 * Decodes pictures within byte and size limits and builds a song's front and back covers from
 * sources in a fixed priority: the album's named files in the covers folder, then pictures
 * embedded in the song, then pictures in the song's folder. Each later source fills only what the
 * earlier ones left null. Embedded reads the song's pictures lazily and at most once, and
 * remembers which picture became the front so that the back prefers another. All DecodePicture
 * overloads end in the QIODevice one, which rejects oversized dimensions before decoding.
 */
#include "jukebox/browser/cards/CoverPictures.h"

#include "jukebox/browser/cards/Covers.h"
#include "jukebox/tags/SongTags.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <optional>

namespace fs = std::filesystem;

namespace kj::browser {
namespace {

// Album files are decoded at natural size (an invalid QSize), unlike the other sources, which
// scale to a box; the first name that is found and decodes wins.
QImage FirstDecoded(const QStringList& names, const fs::path& coversFolder) {
    for (const QString& name : names)
        if (const auto file = FindCoverText(coversFolder, name))
            if (QImage picture = DecodePicture(*file, QSize()); !picture.isNull())
                return picture;
    return {};
}

// The embedded pictures, read from the song only once one is needed.
class Embedded {
public:
    explicit Embedded(const std::string& songPath) : songPath_(songPath) {}

    // The front cover, else the first picture that decodes.
    QImage front(QSize box) {
        for (const tags::Picture* p : ordered(tags::PictureRole::Front))
            if (QImage picture = decode(*p, box); !picture.isNull())
                return frontUsed_ = p, picture;
        return {};
    }

    // The back cover, else a picture other than the front box's, else the front box's.
    QImage back(QSize box) {
        std::vector<const tags::Picture*> order = ordered(tags::PictureRole::Back);
        // Example: pictures [Front A, Other B, Back C] give [C, A, B] from ordered(Back); with A
        // used as the front, this partition moves A last, giving [C, B, A].
        std::stable_partition(order.begin(), order.end(), [&](const tags::Picture* p) {
            return p->role == tags::PictureRole::Back || p != frontUsed_;
        });
        for (const tags::Picture* p : order)
            if (QImage picture = decode(*p, box); !picture.isNull())
                return picture;
        return {};
    }

private:
    // The pictures with role `first` first, then the rest in the song's order.
    std::vector<const tags::Picture*> ordered(tags::PictureRole first) {
        if (!pictures_)
            pictures_ = tags::ReadPictures(songPath_);
        std::vector<const tags::Picture*> order;
        for (const tags::Picture& p : *pictures_)
            order.push_back(&p);
        // stable_partition keeps the song's own order within each group.
        std::stable_partition(order.begin(), order.end(),
                              [&](const tags::Picture* p) { return p->role == first; });
        return order;
    }

    static QImage decode(const tags::Picture& p, QSize box) { return DecodePicture(p.data, box); }

    std::string songPath_;
    std::optional<std::vector<tags::Picture>> pictures_;
    const tags::Picture* frontUsed_ = nullptr;
};

QImage FirstDecoded(const std::vector<fs::path>& files, QSize box) {
    for (const fs::path& file : files)
        if (QImage picture = DecodePicture(file, box); !picture.isNull())
            return picture;
    return {};
}

} // namespace

QImage DecodePicture(QIODevice& device, QSize box) {
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    // An unknown size does not reject the picture; only a known side above kMaxPictureSide does,
    // before any pixels are decoded.
    if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide))
        return {};
    // An invalid or empty box decodes at natural size; any other box sets the exact output size.
    if (box.isValid() && !box.isEmpty())
        reader.setScaledSize(box);
    return reader.read(); // null when it is no picture
}

QImage DecodePicture(const QByteArray& bytes, QSize box) {
    if (bytes.size() > kMaxPictureBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return DecodePicture(buffer, box);
}

QImage DecodePicture(const fs::path& file, QSize box) {
    QFile f(QString::fromStdString(file.string()));
    // The byte limit is checked before opening, so an oversized file is never read.
    if (f.size() > kMaxPictureBytes || !f.open(QIODevice::ReadOnly))
        return {};
    return DecodePicture(f, box);
}

CoverPictures AlbumCovers(const fs::path& coversFolder, const QString& album) {
    CoverPictures covers{FirstDecoded(FrontCoverNames(album), coversFolder),
                         FirstDecoded(BackCoverNames(album), coversFolder)};
    if (covers.back.isNull())
        covers.back = covers.front;
    return covers;
}

CoverPictures SongCovers(const fs::path& coversFolder, const QString& album,
                         const std::string& songPath, QSize frontBox, QSize backBox) {
    CoverPictures covers = AlbumCovers(coversFolder, album);
    Embedded embedded(songPath);
    // AlbumCovers already copies a found front into an empty back, so an album front file also
    // keeps the back from being sought in the song or its folder.
    if (covers.front.isNull())
        covers.front = embedded.front(frontBox);
    if (covers.back.isNull())
        covers.back = embedded.back(backBox);
    // The song's own folder is the last source: the false call feeds the front and the true call
    // the back.
    const fs::path folder = fs::path(songPath).parent_path();
    if (covers.front.isNull())
        covers.front = FirstDecoded(FolderPictures(folder, false), frontBox);
    if (covers.back.isNull())
        covers.back = FirstDecoded(FolderPictures(folder, true), backBox);
    if (covers.back.isNull())
        covers.back = covers.front;
    return covers;
}

} // namespace kj::browser
