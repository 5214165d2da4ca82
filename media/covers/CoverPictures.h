// The pictures of the now-playing block's two cover boxes, from the first source that has one:
// the "Albums" folder by album name, the pictures embedded in the song, the pictures in the
// song's own folder. A picture that cannot be decoded counts as absent.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <filesystem>
#include <string>

namespace kj::media {

// Pictures larger than this (encoded) or with a side above kMaxPictureSide are not decoded.
constexpr qint64 kMaxPictureBytes = 16 << 20;
constexpr int kMaxPictureSide = 10000;

struct CoverPictures {
    QImage front; // null: no picture for the first box
    QImage back;  // null: no picture for the second box
};

// The picture `bytes` hold, decoded at `box` (its natural size when `box` is not valid) in a
// full-colour format; null when it is no picture, exceeds the limits above, or is a JPEG picture
// too costly to decode (JpegShape.h).
QImage DecodePicture(const QByteArray& bytes, QSize box);
QImage DecodePicture(const std::filesystem::path& file, QSize box);

// The covers in `coversFolder` of the album `album`: "<album>.jpg" (or .png) in the first box,
// "<album>b.jpg" (or .png) in the second, else the first box's picture there as well. Pictures
// are kept at their natural size, as the cover scroll of the visualizer shows them.
CoverPictures AlbumCovers(const std::filesystem::path& coversFolder, const QString& album);

// The covers of the song at `songPath` whose album is `album`, each box from the first source
// that has a picture for it: the album's covers as above; the song's embedded pictures (the front
// cover, else the first, in the first box; the back cover, else a second picture, else the only
// one, in the second); the song folder's cover, folder, front or album picture (first box) and
// back picture (second box). A second box still empty shows the first box's picture. Pictures
// other than the album's are decoded at their box's size.
CoverPictures SongCovers(const std::filesystem::path& coversFolder, const QString& album,
                         const std::string& songPath, QSize frontBox, QSize backBox);

} // namespace kj::media
