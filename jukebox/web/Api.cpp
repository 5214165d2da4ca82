/*
 * Each HTTP request passes through Handle, which rate-limits by address, makes sure the guest has
 * a cookie, routes the request and adds a Cache-Control header. GET serves the page files compiled
 * into the program and the read-only JSON calls: now playing, queue, search, artists, albums,
 * songs and covers. POST accepts only a JSON body and goes to either Request (a guest asking for a
 * song) or StaffCall (pin login and the staff actions). Three caches live on the Api: ids_ maps a
 * playlist path to its index id, covers_ keeps the last few encoded covers, and now_ keeps the
 * last "now playing" body.
 */
#include "jukebox/web/Api.h"

#include "jukebox/controller/Controller.h"
#include "jukebox/statusline/StatusLine.h"
#include "media/covers/CoverPictures.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <cmath>

namespace kj::web {
namespace {

// When ids_ reaches kCachedIds it is emptied all at once; covers_ holds at most kCachedCovers
// entries, and the oldest one inserted is dropped first.
constexpr std::size_t kCachedIds = 4096, kCachedCovers = 8;
// A song the index did not name is looked for again after this: its first sync may be under way.
constexpr std::chrono::seconds kAskAgainAfter{5};
// kCoverSide caps both sides of a served JPEG, kMaxQueryChars cuts the search text, and
// kMaxPinBytes refuses longer pins before Staff::LogIn sees them.
constexpr int kCoverSide = 512, kMaxQueryChars = 200, kMaxPinBytes = 64;
constexpr double kMaxJsonInteger = 9007199254740991.0; // 2^53 - 1: exact in a double
constexpr const char* kGuestCookie = "kjguest";
constexpr const char* kStaffCookie = "kjstaff";

// The response carries the status and the compact, HTML-escaped JSON text; its content type and
// headers stay as a default HttpResponse has them.
HttpResponse Json(int status, const QJsonObject& object) {
    HttpResponse r;
    r.status = status;
    r.body = JsonText(object);
    return r;
}

HttpResponse Error(int status, const QString& text) {
    return Json(status, {{"error", text}});
}

HttpResponse Result(const QString& text) {
    return Json(200, {{"result", text}});
}

// A page file compiled into the program.
HttpResponse PageFile(const QString& name, const QByteArray& type) {
    // The ":/" prefix reads from Qt's resource system, and a name that is not there gives a 404.
    QFile file(":/web/" + name);
    if (!file.open(QIODevice::ReadOnly))
        return Error(404, "Not found");
    HttpResponse r;
    r.contentType = type;
    r.body = file.readAll();
    return r;
}

// The body of a POST as a JSON object; none when it is not one.
std::optional<QJsonObject> BodyObject(const HttpRequest& request) {
    // A parse error, or a top level that is an array or a scalar, gives none, and callers answer
    // with 400 or treat fields as missing.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// A whole number in a JSON value; none for anything else (a text, a fraction, a huge number).
std::optional<std::int64_t> WholeNumber(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // For example, 3.0 gives 3, while 2.5, NaN and 1e300 give none; the bound keeps the cast to
    // int64 exact and defined.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > kMaxJsonInteger)
        return std::nullopt;
    return std::int64_t(d);
}

// A song id as a path segment: digits only, not too many.
std::optional<index::SongId> IdText(const QString& text) {
    // Fifteen digits at most keeps toLongLong well inside int64. Leading zeros are allowed, so
    // "0123" names song 123.
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    // Signs, spaces and non-ASCII digits are refused here, so the conversion below cannot fail.
    for (const QChar c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    return text.toLongLong();
}

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

QByteArray JsonText(const QJsonObject& object) {
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    text.replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026");
    return text;
}

QByteArray CookieValue(const QByteArray& header, const QByteArray& name) {
    // The first part whose trimmed name matches wins. Parts without '=' or with an empty name are
    // skipped, and the value is everything after the first '=', so "kjguest=a=b" gives "a=b".
    for (const QByteArray& part : header.split(';')) {
        const QByteArray pair = part.trimmed();
        const qsizetype equals = pair.indexOf('=');
        if (equals > 0 && pair.left(equals).trimmed() == name)
            return pair.mid(equals + 1).trimmed();
    }
    return {};
}

// The guest rules come from the three web settings, the staff login from the admin pin, and tag
// reading from preferFullTags.
Api::Api(Controller& controller, CatalogOf catalog, const JukeboxSettings& settings,
         std::filesystem::path coversFolder)
    : controller_(controller), catalog_(std::move(catalog)), coversFolder_(std::move(coversFolder)),
      guests_(
          {settings.web.guestRequests, settings.web.guestCredits, settings.web.guestRefillMinutes}),
      staff_(settings.web.adminPin), tags_(settings.preferFullTags) {}

HttpResponse Api::Handle(const HttpRequest& request, Clock::time_point now) {
    HttpResponse response;
    // The rate check comes first: a limited client gets 429 without a cookie being set or any
    // route being run, yet it still gets the Cache-Control header below.
    if (!rate_.Allow(request.address, now)) {
        response = Error(429, "Too many requests");
    } else {
        // A guest without a cookie of ours is given one; until it sends it back, it is its
        // address alone.
        QByteArray cookie = CookieValue(request.cookies, kGuestCookie);
        std::vector<std::pair<QByteArray, QByteArray>> extra;
        // A cookie that fails IsToken, or a missing one, is replaced by a fresh token that lives
        // 12 hours (43200 s). For this one request the guest is then keyed by its address alone.
        if (!IsToken(cookie)) {
            extra.emplace_back("Set-Cookie", QByteArray(kGuestCookie) + "=" + RandomToken() +
                                                 "; Max-Age=43200; HttpOnly; SameSite=Strict; "
                                                 "Path=/");
            cookie.clear();
        }
        Call call{request, {QString::fromLatin1(cookie), request.address}, now, response};
        response = Route(call);
        // The extra headers are added after routing, so the new cookie goes out with every routed
        // answer, errors included.
        response.headers.insert(response.headers.end(), extra.begin(), extra.end());
    }
    // JSON answers must never be stored; page files may be kept but must be checked again before
    // use.
    if (request.path.startsWith("/api/"))
        response.headers.emplace_back("Cache-Control", "no-store");
    else
        response.headers.emplace_back("Cache-Control", "no-cache");
    return response;
}

HttpResponse Api::Route(Call& call) {
    const HttpRequest& r = call.request;
    const QString& path = r.path;
    if (r.method == "GET") {
        // The match is exact: the query string lives in r.query and not in the path.
        if (path == "/" || path == "/index.html")
            return PageFile("index.html", "text/html; charset=utf-8");
        if (path == "/app.js")
            return PageFile("app.js", "text/javascript; charset=utf-8");
        if (path == "/app.css")
            return PageFile("app.css", "text/css; charset=utf-8");
        if (path == "/api/now")
            return NowAnswer(call.now);
        if (path == "/api/queue")
            return Json(200, Queue(call.guest, call.now));
        if (path.startsWith("/api/cover/"))
            return Cover(path.mid(int(std::strlen("/api/cover/"))));
        // The query is parsed once for search, albums and songs. When no index is open these
        // answer with empty lists, not with errors.
        const QUrlQuery query(r.query);
        const index::Catalog* catalog = catalog_();
        const auto songs = [&](const std::vector<index::Song>& found) {
            QJsonArray list;
            for (const index::Song& song : found)
                list.append(SongJson(song));
            return Json(200, {{"songs", list}});
        };
        if (path == "/api/search") {
            // A missing or non-numeric limit becomes 20, and then the value is clamped: limit=0
            // gives 1 and limit=999 gives 50.
            const QString q = query.queryItemValue("q", QUrl::FullyDecoded).left(kMaxQueryChars);
            bool ok = false;
            int limit = query.queryItemValue("limit").toInt(&ok);
            if (!ok)
                limit = kDefaultSearchLimit;
            limit = std::clamp(limit, 1, kMaxSearchLimit);
            return songs(catalog ? catalog->Search(q.toStdString(), std::size_t(limit))
                                 : std::vector<index::Song>());
        }
        if (path == "/api/artists") {
            QJsonArray list;
            if (catalog)
                for (const index::Artist& a : catalog->Artists())
                    list.append(QJsonObject{{"name", Text(a.name)}, {"songs", a.songs}});
            return Json(200, {{"artists", list}});
        }
        // An absent artist reads as the empty string, and the catalog is asked with that.
        const std::string artist = query.queryItemValue("artist", QUrl::FullyDecoded).toStdString();
        if (path == "/api/albums") {
            QJsonArray list;
            if (catalog)
                for (const index::Album& a : catalog->Albums(artist))
                    list.append(
                        QJsonObject{{"name", Text(a.name)}, {"songs", a.songs}, {"year", a.year}});
            return Json(200, {{"albums", list}});
        }
        if (path == "/api/songs") {
            const std::string album =
                query.queryItemValue("album", QUrl::FullyDecoded).toStdString();
            return songs(catalog ? catalog->Songs(artist, album) : std::vector<index::Song>());
        }
        return Error(404, "Not found");
    }
    if (r.method == "POST") {
        // Only a JSON body: a form of another site cannot send one without asking first.
        const bool json =
            r.contentType.split(';').first().trimmed().toLower() == "application/json";
        // Unknown paths get 404 before the type check, so 415 only comes from endpoints that
        // exist.
        const bool known = path == "/api/request" || path.startsWith("/api/staff/");
        if (!known)
            return Error(404, "Not found");
        if (!json)
            return Error(415, "Send JSON");
        if (path == "/api/request")
            return Request(call);
        return StaffCall(call, path.mid(int(std::strlen("/api/staff/"))));
    }
    // Any other method, HEAD included, gets 405.
    return Error(405, "Method not allowed");
}

HttpResponse Api::NowAnswer(Clock::time_point now) {
    const Controller::Playing playing = controller_.NowPlaying();
    const auto& playlist = controller_.Model().PlayList1;
    // The elapsed time is floored, so the cached answer changes at most once a second while a song
    // plays. body, named and path are filled in below.
    NowShown shown{
        playing.entry, playing.state, std::floor(playing.seconds), {}, false, {}, false, now};
    // An entry outside the playlist leaves the path empty, which reads as no song.
    if (playing.entry >= 0 && playing.entry < playlist.count())
        shown.path = playlist.item(int(playing.entry));
    shown.indexed = catalog_() != nullptr;
    // A song that the last answer could not name is asked about again once 5 s have passed, even
    // when nothing else changed. Because indexed is part of the equality, the index opening also
    // forces a rebuild.
    const bool unnamed = now_ && !now_->path.empty() && !now_->named;
    if (!now_ || !(*now_ == shown) || (unnamed && now - now_->built >= kAskAgainAfter)) {
        const QJsonObject answer = Now(shown.state, shown.elapsed, shown.path, now);
        // named is true only when the index gave an id, that is, when "id" is a number and not
        // null.
        shown.named = answer.value("id").isDouble();
        shown.body = JsonText(answer);
        now_ = std::move(shown);
    }
    HttpResponse r;
    r.body = now_->body;
    return r;
}

QJsonObject Api::Now(std::int64_t state, double elapsed, const std::string& path,
                     Clock::time_point when) {
    // These are the values for no song; "playing" is true only for state 1.
    QJsonObject now{{"playing", state == 1}, {"id", QJsonValue::Null},
                    {"title", ""},           {"artist", ""},
                    {"album", ""},           {"elapsed", elapsed},
                    {"length", 0},           {"cover", QJsonValue::Null}};
    if (path.empty())
        return now;
    const browser::SongText text = tags_.read(path);
    now["title"] = text.title;
    now["artist"] = text.artist;
    now["album"] = text.album;
    // cover and length are set only when the index names the song; length is the catalog's
    // seconds, rounded.
    if (const auto id = IdOf(path, text, when)) {
        now["id"] = double(*id);
        now["cover"] = QString("/api/cover/%1").arg(*id);
        if (const auto song = catalog_() ? catalog_()->Find(*id) : std::nullopt)
            now["length"] = std::round(song->seconds);
    }
    return now;
}

QJsonObject Api::Queue(const Guest& guest, Clock::time_point now) {
    const venue::Venue& venue = controller_.Model().venue;
    QJsonArray list;
    int place = 0;
    // Places count from 1 in queue order, and "mine" tells this guest which requests are its own.
    for (const venue::Request& request : venue.Queue().Requests()) {
        const browser::SongText text = tags_.read(request.path);
        const auto id = IdOf(request.path, text, now);
        list.append(QJsonObject{{"place", ++place},
                                {"id", id ? QJsonValue(double(*id)) : QJsonValue()},
                                {"title", text.title},
                                {"artist", text.artist},
                                {"mine", guests_.Mine(guest, request.entry)}});
    }
    // "credits" is null when the venue has credits turned off, and "guestCredits" is null when the
    // guest has no ration.
    const auto ration = guests_.RationLeft(guest, now);
    return {
        {"queue", list},
        {"credits", venue.Settings().credits ? QJsonValue(double(venue.Credits())) : QJsonValue()},
        {"guestCredits", ration ? QJsonValue(double(*ration)) : QJsonValue()},
        {"staff", staff_.Enabled()}};
}

QJsonObject Api::SongJson(const index::Song& song) {
    // "number" is the one-based playlist position, or null when the song is not in the playlist.
    const auto entry = EntryOf(song.path);
    return {{"id", double(song.id)},
            {"title", Text(song.title)},
            {"artist", Text(song.artist)},
            {"album", Text(song.album)},
            {"seconds", std::round(song.seconds)},
            {"number", entry ? QJsonValue(double(*entry + 1)) : QJsonValue()}};
}

std::optional<library::Position> Api::EntryOf(const std::string& path) {
    // The entries are brought up to date from the playlist on every call, before the lookup.
    entries_.Update(controller_.Model().PlayList1.items());
    return entries_.Of(path);
}

std::optional<index::SongId> Api::IdOf(const std::string& path, const browser::SongText& text,
                                       Clock::time_point now) {
    // A cached result is used when it holds an id, or when the miss is less than 5 s old. For
    // example, a miss at t still answers none at t+3, and the index is searched again at t+6.
    if (const auto known = ids_.find(path);
        known != ids_.end() && (known->second.id || now - known->second.asked < kAskAgainAfter))
        return known->second.id;
    const index::Catalog* catalog = catalog_();
    // Nothing is cached here, so the first call after the index opens does search.
    if (!catalog)
        return std::nullopt; // asked again once the index is there
    std::optional<index::SongId> id;
    // The song is found by its title and artist words, and only an exact path match among the
    // first 200 hits counts.
    for (const index::Song& song :
         catalog->Search((text.title + " " + text.artist).toStdString(), 200))
        if (song.path == path) {
            id = song.id;
            break;
        }
    // When the map is full it is emptied, and every path is looked up afresh.
    if (ids_.size() >= kCachedIds)
        ids_.clear();
    ids_.insert_or_assign(path, Named{id, now});
    return id;
}

HttpResponse Api::Request(Call& call) {
    const auto body = BodyObject(call.request);
    if (!body)
        return Error(400, "Bad request");
    const auto id = WholeNumber(body->value("id"));
    const index::Catalog* catalog = catalog_();
    const auto song = id && catalog ? catalog->Find(*id) : std::nullopt;
    if (!song)
        return Error(400, "Unknown song");
    const venue::Venue& venue = controller_.Model().venue;
    // The guest's share is checked before the controller is asked. TooMany gives 429, and any
    // other refusal gives 409.
    if (const auto refusal = guests_.Refuses(call.guest, venue.Queue(), call.now))
        return *refusal == GuestRefusal::TooMany ? Error(429, "Too many requests")
                                                 : Error(409, "Insert coin");
    // No choice at all means the song's path is not in the playlist.
    const auto choice = controller_.RequestSong(song->path, guests_.Rations());
    if (!choice)
        return Error(400, "Not in the playlist");
    switch (*choice) {
    case venue::Choice::PlayNow:
        // A song that plays at once is granted with no entry; a queued one is granted with its
        // entry, and its place is 0 when that cannot be found.
        guests_.Granted(call.guest, std::nullopt, call.now);
        return Result("Playing");
    case venue::Choice::Queued: {
        const auto entry = EntryOf(song->path);
        const auto place = entry ? venue.Queue().PlaceOf(*entry) : std::nullopt;
        guests_.Granted(call.guest, entry, call.now);
        return Json(200, {{"result", "Queued"}, {"place", double(place.value_or(0))}});
    }
    // Every other choice is refused with 409 and the status line's own message for it.
    default:
        return Error(409, Text(statusline::ChoiceMessage(*choice)));
    }
}

HttpResponse Api::StaffCall(Call& call, const QString& verb) {
    // With staff turned off every verb, login included, answers as if it did not exist.
    if (!staff_.Enabled())
        return Error(404, "Not found");
    const auto body = BodyObject(call.request);
    if (verb == "login") {
        // A missing body, a non-string pin or one over 64 UTF-8 bytes is a bad request.
        const QJsonValue pin = body ? body->value("pin") : QJsonValue();
        const QByteArray given = pin.toString().toUtf8();
        if (!pin.isString() || given.size() > kMaxPinBytes)
            return Error(400, "Bad request");
        QByteArray token;
        switch (staff_.LogIn(call.request.address, given, call.now, token)) {
        case Login::Locked:
            return Error(429, "Locked out for a minute");
        case Login::Wrong:
            return Error(403, "Wrong pin");
        case Login::Ok:
            break;
        }
        HttpResponse r = Result("Staff");
        // The staff cookie has no Max-Age, so it ends with the browser session, and Staff::Valid
        // decides how long the token holds.
        r.headers.emplace_back("Set-Cookie", QByteArray(kStaffCookie) + "=" + token +
                                                 "; HttpOnly; SameSite=Strict; Path=/");
        return r;
    }
    // This check runs before the verb is known, so an unknown verb gives 403 without the staff
    // cookie and 404 with it.
    if (!staff_.Valid(CookieValue(call.request.cookies, kStaffCookie), call.now))
        return Error(403, "Staff only");
    if (verb == "skip") {
        controller_.SkipSong();
        return Result("Skipped");
    }
    if (verb == "clear") {
        controller_.ClearRequests();
        return Result("Cleared");
    }
    if (verb == "remove") {
        const auto place = body ? WholeNumber(body->value("place")) : std::nullopt;
        // Places start at 1, and a place the controller cannot remove gives 400.
        if (!place || *place < 1 || !controller_.RemoveRequest(std::size_t(*place)))
            return Error(400, "No such place");
        return Result("Removed");
    }
    if (verb == "credits") {
        const auto add = body ? WholeNumber(body->value("add")) : std::nullopt;
        // Only 1 to kMaxCreditsAdded credits may be added at once, and a refusal from the
        // controller means credits are off.
        if (!add || *add < 1 || *add > kMaxCreditsAdded)
            return Error(400, "Bad request");
        if (!controller_.GiveCredits(*add))
            return Error(409, "Credits are off");
        return Json(200, {{"credits", double(controller_.Model().venue.Credits())}});
    }
    return Error(404, "Not found");
}

// The song's front cover as the screen finds it, made a JPEG of at most kCoverSide pixels.
HttpResponse Api::Cover(const QString& idText) {
    const auto id = IdText(idText);
    const index::Catalog* catalog = catalog_();
    const auto song = id && catalog ? catalog->Find(*id) : std::nullopt;
    if (!song)
        return Error(404, "Not found");
    HttpResponse r;
    r.contentType = "image/jpeg";
    // A hit is not moved to the front, so the covers are dropped in insertion order, not by how
    // recently they were used.
    for (const auto& [cached, bytes] : covers_)
        if (cached == *id) {
            r.body = bytes;
            return r;
        }
    const QSize box(kCoverSide, kCoverSide);
    const QImage front =
        media::SongCovers(coversFolder_, Text(song->album), song->path, box, QSize(1, 1)).front;
    if (front.isNull())
        return Error(404, "Not found");
    QBuffer buffer(&r.body);
    buffer.open(QIODevice::WriteOnly);
    // Only larger covers are shrunk, keeping their shape: 1000x600 becomes 512x307, while a
    // 400x400 cover is encoded as it is.
    const QImage small = front.width() > kCoverSide || front.height() > kCoverSide
                             ? front.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : front;
    // The image is encoded as JPEG at quality 85 into r.body through the buffer.
    small.save(&buffer, "JPEG", 85);
    // Only covers that were found are cached, so a song without a cover is looked for again on
    // every request.
    covers_.emplace_front(*id, r.body);
    if (covers_.size() > kCachedCovers)
        covers_.pop_back();
    return r;
}

} // namespace kj::web
