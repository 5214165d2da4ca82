// The library's index: started once the boot has started the first song, its progress shown on
// the status line until it is in line with the playlist.
#include "jukebox/controller/Controller.h"
#include "jukebox/index/Schema.h"

#include <utility>

namespace kj {

void Controller::StartIndex() {
    if (!settings_.index || index_)
        return;
    statusBeforeIndex_ = status_;
    index_ = std::make_unique<index::LibraryIndex>(
        programFolder_ / index::kLibraryFile, model_.PlayList1.items(), settings_.preferFullTags,
        settings_.closestMatchFirst);
}

// The progress takes the status line from the note shown when it started, from its own last text
// or from an empty line: a message shown since stays until it goes.
void Controller::ShowIndexProgress() {
    if (!index_ || indexDone_)
        return;
    const index::LibraryIndex::Progress p = index_->progress();
    if (p.finished) {
        indexDone_ = true;
        if (!indexShown_.empty() && status_ == indexShown_)
            ShowStatus({});
        return;
    }
    const bool ours = status_ == indexShown_ || status_ == statusBeforeIndex_ || status_.empty();
    if (std::string text = index::ProgressText(p.done, p.total); ours && text != status_) {
        indexShown_ = std::move(text);
        ShowStatus(indexShown_);
    }
}

} // namespace kj
