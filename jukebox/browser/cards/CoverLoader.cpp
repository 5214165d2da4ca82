/*
 * Runs each cover lookup on a one-thread pool and hands its result to show_ through a future
 * watcher. Every load bumps a shared counter, so a queued task whose id is no longer the latest
 * returns empty covers without decoding anything.
 */
#include "jukebox/browser/cards/CoverLoader.h"

#include <QtConcurrent/QtConcurrentRun>

namespace kj::browser {

CoverLoader::CoverLoader(Show show) : show_(std::move(show)) {
    pool_.setMaxThreadCount(1);
    QObject::connect(&watcher_, &QFutureWatcherBase::finished, &watcher_, [this] {
        pending_ = false;
        show_(watcher_.result());
    });
}

CoverLoader::~CoverLoader() {
    watcher_.disconnect();
    pool_.clear();
    pool_.waitForDone();
}

void CoverLoader::load(const std::filesystem::path& coversFolder, const QString& album,
                       const std::string& songPath, QSize frontBox, QSize backBox) {
    const unsigned id = ++*latest_;
    pending_ = true;
    // The counter is captured as its own shared_ptr, so the task reads it without any pointer to
    // the loader.
    watcher_.setFuture(QtConcurrent::run(&pool_, [=, latest = latest_] {
        if (*latest != id) // a later song came first: its covers are what counts
            return media::CoverPictures{};
        return media::SongCovers(coversFolder, album, songPath, frontBox, backBox);
    }));
}

} // namespace kj::browser
