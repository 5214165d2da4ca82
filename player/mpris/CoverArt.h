#pragma once
// The picture of the playing song for the remote, which takes pictures as file URLs: a picture
// embedded in the song is written to a private folder of this run (one file at a time, removed
// when the song changes and when the object goes), else a picture kept beside the song is named.
#include "platform/files/UniqueFd.h"

#include <QString>
#include <QTemporaryDir>
#include <string>

namespace kj::player::mpris {

class CoverArt {
public:
    // The private folder goes into the runtime folder, else the system's temporary folder; the
    // folders there that earlier players of this user left behind (a crash leaves its folder)
    // are removed first.
    CoverArt();
    CoverArt(const CoverArt&) = delete;
    CoverArt& operator=(const CoverArt&) = delete;

    // The file URL of the picture of the song at `songPath`: its embedded front cover (else its
    // first embedded picture), else the cover, folder, front or album picture in its folder;
    // empty when it has none.
    QString urlFor(const std::string& songPath);

private:
    QString writeEmbedded(const std::string& songPath);
    void removeWritten();

    QTemporaryDir dir_;
    UniqueFd lock_;   // held while the folder is in use, so that no other player removes it
    QString written_; // the file holding the embedded picture shown now
    int count_ = 0;
};

} // namespace kj::player::mpris
