// The covers of the playing song, found and decoded off the window's thread: a picture may take
// long to decode (within the limits of CoverPictures.h), and the window goes on meanwhile. Only
// the covers of the song asked for last are shown.
#pragma once

#include "media/covers/CoverPictures.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>

namespace kj::browser {

class CoverLoader {
public:
    using Show = std::function<void(const media::CoverPictures&)>;

    // `show` is called on the thread that made the loader, with the covers of the last load.
    explicit CoverLoader(Show show);
    // Drops the loads not begun and waits for the one under way.
    ~CoverLoader();
    CoverLoader(const CoverLoader&) = delete;
    CoverLoader& operator=(const CoverLoader&) = delete;

    // Finds the covers of SongCovers(...) off this thread; a load asked for earlier and not yet
    // shown is dropped.
    void load(const std::filesystem::path& coversFolder, const QString& album,
              const std::string& songPath, QSize frontBox, QSize backBox);

    // Whether a load has not been shown yet.
    bool pending() const { return pending_; }

private:
    Show show_;
    QThreadPool pool_; // one thread: a song change while decoding waits for nothing
    QFutureWatcher<media::CoverPictures> watcher_;
    std::shared_ptr<std::atomic<unsigned>> latest_ = std::make_shared<std::atomic<unsigned>>(0);
    bool pending_ = false;
};

} // namespace kj::browser
