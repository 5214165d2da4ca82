// The phone page's rules: every request (the page, its script and style, the JSON calls) becomes
// a response here, without sockets. Requests go through the controller as a key's choice does;
// songs are named by their index id only; each guest's share and the staff's pin are kept here.
#pragma once

#include "jukebox/browser/cards/CardTags.h"
#include "jukebox/index/Catalog.h"
#include "jukebox/search/Finder.h"
#include "jukebox/settings/JukeboxSettings.h"
#include "jukebox/web/Guests.h"
#include "jukebox/web/Http.h"
#include "jukebox/web/RateLimit.h"
#include "jukebox/web/Staff.h"

#include <QJsonObject>
#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

namespace kj {
class Controller;
}

namespace kj::web {

inline constexpr int kDefaultSearchLimit = 20, kMaxSearchLimit = 50;
inline constexpr std::int64_t kMaxCreditsAdded = 1000;

class Api {
public:
    // The index the page asks (none: no index, or not opened yet).
    using CatalogOf = std::function<const index::Catalog*()>;

    Api(Controller& controller, CatalogOf catalog, const JukeboxSettings& settings,
        std::filesystem::path coversFolder);

    HttpResponse Handle(const HttpRequest& request, Clock::time_point now);

private:
    struct Call {
        const HttpRequest& request;
        Guest guest;
        Clock::time_point now;
        HttpResponse& response;
    };
    HttpResponse Route(Call& call);
    // "Now playing" as the poll saw it last: built again only when the song, its state or the
    // second shown has changed, so that many phones asking cost the jukebox next to nothing.
    HttpResponse NowAnswer(Clock::time_point now);
    QJsonObject Now(std::int64_t state, double elapsed, const std::string& path,
                    Clock::time_point now);
    QJsonObject Queue(const Guest& guest, Clock::time_point now);
    QJsonObject SongJson(const index::Song& song);
    HttpResponse Request(Call& call);
    HttpResponse StaffCall(Call& call, const QString& verb);
    HttpResponse Cover(const QString& id);
    // The index's id of the playlist's song `path`, found by its own words; none when the index
    // does not hold it (asked again a while later: the index may not have reached it yet).
    std::optional<index::SongId> IdOf(const std::string& path, const browser::SongText& text,
                                      Clock::time_point now);
    std::optional<library::Position> EntryOf(const std::string& path);

    Controller& controller_;
    CatalogOf catalog_;
    std::filesystem::path coversFolder_;
    RateLimit rate_;
    Guests guests_;
    Staff staff_;
    browser::CardTags tags_;
    search::PlaylistEntries entries_;
    struct Named {
        std::optional<index::SongId> id;
        Clock::time_point asked;
    };
    std::unordered_map<std::string, Named> ids_;             // by path, bounded
    std::list<std::pair<index::SongId, QByteArray>> covers_; // the last few, encoded
    // What "now playing" said last, and of what.
    struct NowShown {
        std::int64_t entry = 0, state = 0;
        double elapsed = 0;   // whole seconds
        std::string path;     // empty: no song
        bool indexed = false; // the index was there to name the song
        QByteArray body;
        bool named = false; // the index named the song
        Clock::time_point built;
        // Of the same song, state and second.
        bool operator==(const NowShown& o) const {
            return entry == o.entry && state == o.state && elapsed == o.elapsed && path == o.path &&
                   indexed == o.indexed;
        }
    };
    std::optional<NowShown> now_;
};

// JSON text safe to meet an HTML parser: "<", ">" and "&" written as \u escapes, which only
// strings can hold.
QByteArray JsonText(const QJsonObject& object);

// The value of cookie `name` in a "Cookie" header; empty when absent.
QByteArray CookieValue(const QByteArray& header, const QByteArray& name);

} // namespace kj::web
