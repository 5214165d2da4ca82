// What one song card shows.
#pragma once

#include <QString>

namespace kj::browser {

struct CardText {
    QString number; // "* 12 *"; empty on a card past the end of the playlist
    QString title;
    QString artist;
    bool operator==(const CardText&) const = default;
};

} // namespace kj::browser
