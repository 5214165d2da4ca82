#include "media/covers/CoverPictures.h"

#include "media/covers/Covers.h"
#include "media/covers/JpegShape.h"
#include "media/tags/SongTags.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

namespace fs = std::filesystem;

namespace kj::media {
namespace {

// Pictures of few colours (1-bit, a palette, grey) scaled in their own format come out dithered.
QImage FullColour(QImage picture) {
    if (!picture.isNull())
        picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
    return picture;
}

QImage Scaled(const QImage& picture, QSize box) {
    if (picture.isNull() || !box.isValid() || box.isEmpty() || picture.size() == box)
        return picture;
    return picture.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage FirstDecoded(const QStringList& names, const fs::path& coversFolder) {
    for (const QString& name : names)
        if (const auto file = FindCoverText(coversFolder, name))
            if (QImage picture = DecodePicture(*file, QSize()); !picture.isNull())
                return picture;
    return {};
}

// The embedded pictures, read from the song only once one is needed, each decoded at most once
// for both boxes.
class Embedded {
public:
    explicit Embedded(const std::string& songPath) : songPath_(songPath) {}

    // The front cover, else the first picture that decodes.
    QImage front(QSize box) {
        for (const tags::Picture* p : ordered(tags::PictureRole::Front))
            if (QImage picture = decode(*p, box); !picture.isNull())
                return frontUsed_ = p, front_ = picture;
        return {};
    }

    // The back cover, else a picture other than the front box's, else the front box's (scaled
    // from the front box's picture rather than decoded again).
    QImage back(QSize box) {
        std::vector<const tags::Picture*> order = ordered(tags::PictureRole::Back);
        std::stable_partition(order.begin(), order.end(), [&](const tags::Picture* p) {
            return p->role == tags::PictureRole::Back || p != frontUsed_;
        });
        for (const tags::Picture* p : order) {
            if (p == frontUsed_)
                return Scaled(front_, box);
            if (QImage picture = decode(*p, box); !picture.isNull())
                return picture;
        }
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
        std::stable_partition(order.begin(), order.end(),
                              [&](const tags::Picture* p) { return p->role == first; });
        return order;
    }

    // A picture that did not decode is not tried again for the other box.
    QImage decode(const tags::Picture& p, QSize box) {
        if (failed_.count(&p))
            return {};
        QImage picture = DecodePicture(p.data, box);
        if (picture.isNull())
            failed_.insert(&p);
        return picture;
    }

    std::string songPath_;
    std::optional<std::vector<tags::Picture>> pictures_;
    const tags::Picture* frontUsed_ = nullptr;
    QImage front_;
    std::set<const tags::Picture*> failed_;
};

QImage FirstDecoded(const std::vector<fs::path>& files, QSize box) {
    for (const fs::path& file : files)
        if (QImage picture = DecodePicture(file, box); !picture.isNull())
            return picture;
    return {};
}

} // namespace

QImage DecodePicture(const QByteArray& bytes, QSize box) {
    if (bytes.size() > kMaxPictureBytes)
        return {};
    if (const auto jpeg =
            ReadJpegShape(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        jpeg && TooCostlyToDecode(*jpeg))
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide))
        return {};
    const bool scale = box.isValid() && !box.isEmpty();
    if (scale && reader.format() == "jpeg") {
        reader.setScaledSize(box); // decoded at a fraction of its size, in full colour
        return FullColour(reader.read());
    }
    const QImage picture = FullColour(reader.read()); // null when it is no picture
    return scale ? Scaled(picture, box) : picture;
}

QImage DecodePicture(const fs::path& file, QSize box) {
    QFile f(QString::fromStdString(file.string()));
    if (f.size() > kMaxPictureBytes || !f.open(QIODevice::ReadOnly))
        return {};
    return DecodePicture(f.read(kMaxPictureBytes + 1), box);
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
    if (covers.front.isNull())
        covers.front = embedded.front(frontBox);
    if (covers.back.isNull())
        covers.back = embedded.back(backBox);
    const fs::path folder = fs::path(songPath).parent_path();
    if (covers.front.isNull())
        covers.front = FirstDecoded(FolderPictures(folder, false), frontBox);
    if (covers.back.isNull())
        covers.back = FirstDecoded(FolderPictures(folder, true), backBox);
    if (covers.back.isNull())
        covers.back = covers.front;
    return covers;
}

} // namespace kj::media
