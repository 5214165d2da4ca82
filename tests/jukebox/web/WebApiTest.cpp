// The phone page's JSON API over real loopback sockets: the real server on this thread's event
// loop, the controller with a scripted player and a recording view, and real songs encoded and
// tagged by mutagen, indexed into a real "library.db" (one title is an HTML script).
#include "jukebox/controller/Controller.h"
#include "jukebox/index/LibraryCatalog.h"
#include "jukebox/index/Schema.h"
#include "jukebox/index/Sync.h"
#include "jukebox/web/WebServer.h"
#include "platform/messages/PlayerMessageTable.h"
#include "tests/jukebox/controller/RecordingView.h"
#include "tests/jukebox/web/HttpClient.h"
#include "tests/support/ModernSongs.h"
#include "tests/support/RecordingPlayerLink.h"
#include "tests/support/TempTree.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTcpServer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace fs = std::filesystem;
using namespace kj;
using test::Get;
using test::Post;
using test::Send;

namespace {

constexpr const char* kScript = "<script>alert(1)</script>";

// Holds the suite's shared songs: the temporary folder with the music and library.db, the song
// paths in the order they were made, and the catalog opened on that index.
struct Library {
    test::TempTree folder;
    std::vector<std::string> playlist;
    std::unique_ptr<index::LibraryCatalog> catalog;
};

// Five songs; the first album has a cover in the covers folder, one title is a script.
std::unique_ptr<Library> MakeLibrary() {
    if (!test::haveEncoders())
        return nullptr;
    auto library = std::make_unique<Library>();
    const struct {
        const char *file, *title, *artist, *album;
    } songs[] = {
        {"alpha.mp3", "Alpha Song", "Ann", "First"},  {"beta.ogg", "Beta Song", "Ann", "First"},
        {"gamma.mp3", "Gamma Song", "Bob", "Second"}, {"delta.flac", "Delta Song", "Bob", "Second"},
        {"evil.mp3", kScript, "Eve & <b>", "X"},
    };
    for (const auto& s : songs) {
        const std::string path = library->folder.path(std::string("music/") + s.file);
        fs::create_directories(fs::path(path).parent_path());
        // For alpha.mp3 this gives: --title 'Alpha Song' --artist 'Ann' --album 'First' --track 1.
        // Every song has track 1.
        const std::string tags = std::string("--title '") + s.title + "' --artist '" + s.artist +
                                 "' --album '" + s.album + "' --track 1";
        // One song that cannot be made drops the whole library, so no test ever runs on part of
        // it.
        if (test::makeSong(path, "", tags).empty())
            return nullptr;
        library->playlist.push_back(path);
    }
    // The index is built once from the whole playlist before the catalog opens the same file.
    const fs::path db = library->folder.path(index::kLibraryFile);
    index::Sync(*index::OpenIndex(db), library->playlist, {});
    library->catalog = std::make_unique<index::LibraryCatalog>(db);
    return library;
}

// The Qt application and the library are static, made once per suite and freed in
// TearDownTestSuite. Each test gets its own folder, view, player link, controller and server
// through Make, which a test may call again to start over with other settings.
class WebApiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // argc and argv are static because QCoreApplication requires them to stay valid for as
        // long as it exists.
        static int argc = 1;
        static char name[] = "web_api_test";
        static char* argv[] = {name, nullptr};
        app_ = new QCoreApplication(argc, argv);
        // The fixture owns the raw pointer from here on; a null is allowed and is reported by
        // Make.
        library_ = MakeLibrary().release();
    }
    static void TearDownTestSuite() {
        // The library is deleted before the application, the reverse of the order in which they
        // were made.
        delete library_;
        delete app_;
    }

    // The controller over the library's playlist, entry 0 playing, with `ini`; the server on a
    // port of the system's choosing.
    void Make(const std::string& ini) {
        // An ASSERT inside a void helper returns from Make only, so the calling test goes on with
        // whatever was set up before the failure.
        ASSERT_TRUE(library_) << "ffmpeg and python3-mutagen are needed (scripts/setup.sh)";
        // The old server is dropped before the controller it was built on, the reverse of
        // creation, so a second Make never leaves a server over a freed controller.
        server_.reset();
        control_.reset();
        std::ofstream(folder_.path("jukebox.ini")) << ini;
        // Files a previous controller in the same test may have left in the shared folder are
        // removed, so each Make starts without them.
        fs::remove(folder_.path("queue.m3u"));
        fs::remove(folder_.path("credits.txt"));
        test::makePicture(folder_.path("Albums/First.jpg"), Qt::red, 200, 200);
        auto link = std::make_unique<test::RecordingPlayerLink>();
        link->player.playlist = library_->playlist;
        // A non-owning pointer: the controller owns the link after the move, and the tests read
        // the player's calls through link_.
        link_ = link.get();
        view_ = {};
        control_ = std::make_unique<Controller>(view_, std::move(link), folder_.root(), false);
        Jukebox& m = control_->Model();
        for (const std::string& song : library_->playlist)
            m.PlayList1.addItem(song);
        m.PlayList1.setCurrentIndex(0);
        m.OldTitle = link_->TitleNow();
        control_->SetUpVenue();
        server_ = std::make_unique<web::WebServer>(
            *control_, [] { return static_cast<const index::Catalog*>(library_->catalog.get()); },
            control_->Settings(), folder_.path("Albums"));
        // Port 0 lets the system choose a free port, so tests never collide on a fixed number; the
        // chosen one is kept in port_.
        const auto port = server_->Listen("127.0.0.1", 0);
        ASSERT_TRUE(port);
        port_ = *port;
    }
    // The source address lets one test act as several phones, since the rate limit, the pin
    // lockout and the guest limits are checked per address.
    test::HttpReply Ask(const std::string& raw, const char* source = "127.0.0.1") {
        return Send(port_, raw, source);
    }
    // The index id of the song titled `title`.
    std::int64_t IdOf(const std::string& title) {
        for (const index::Song& s : library_->catalog->Search(title, 10))
            if (s.title == title)
                return s.id;
        ADD_FAILURE() << title;
        return -1;
    }
    // For an id of 3 this gives {"id": 3}, the body /api/request reads.
    std::string RequestBody(const std::string& title) {
        return R"({"id": )" + std::to_string(IdOf(title)) + "}";
    }

    static inline QCoreApplication* app_ = nullptr;
    static inline Library* library_ = nullptr;
    test::TempTree folder_;
    test::RecordingView view_;
    test::RecordingPlayerLink* link_ = nullptr;
    std::unique_ptr<Controller> control_;
    std::unique_ptr<web::WebServer> server_;
    unsigned short port_ = 0;
};

// Each case pairs a raw request with the status and the JSON error text expected back. Every
// refusal must also carry the nosniff and Content-Security-Policy headers, and none may queue a
// song or reach the player.
TEST_F(WebApiTest, HostileRequestsAreRefusedAndNothingIsQueued) {
    Make("[Kestrivane]\nQueue=1\nIndex=1\n");
    // A single header line padded with 9000 bytes, so the header is refused with 431 before any
    // body is read.
    const std::string bigHeader =
        "GET /api/now HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(9000, 'a') + "\r\n\r\n";
    const struct {
        std::string raw;
        int status;
        const char* error;
    } cases[] = {
        {Post("/api/request", R"({"id": 999999})"), 400, "Unknown song"},
        {Post("/api/request", R"({"id": -1})"), 400, "Unknown song"},
        {Post("/api/request", R"({"id": "1"})"), 400, "Unknown song"},
        {Post("/api/request", R"({"id": 1.5})"), 400, "Unknown song"},
        {Post("/api/request", R"({"id": 1e300})"), 400, "Unknown song"},
        {Post("/api/request", R"({"path": "/etc/passwd"})"), 400, "Unknown song"},
        {Post("/api/request", "{\"id\": 1"), 400, "Bad request"},
        {Post("/api/request", "[1]"), 400, "Bad request"},
        {Post("/api/request", ""), 400, "Bad request"},
        {Post("/api/request", R"({"id": 1})", {}, "text/plain"), 415, "Send JSON"},
        {Post("/api/request", std::string(5000, ' ')), 413, "Body too large"},
        {"POST /api/request HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
         "Content-Length: 100000000\r\n\r\n{",
         413, "Body too large"},
        {"POST /api/request HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
         "Transfer-Encoding: chunked\r\n\r\n5\r\n{\"id\"\r\n0\r\n\r\n",
         411, "Length required"},
        {bigHeader, 431, "Header too large"},
        {Get("/api/cover/abc"), 404, "Not found"},
        {Get("/api/cover/999999"), 404, "Not found"},
        {Get("/api/cover/..%2F..%2Fetc%2Fpasswd"), 404, "Not found"},
        {Get("/api/cover/" + std::to_string(IdOf("Gamma Song"))), 404, "Not found"},
        {Get("/etc/passwd"), 404, "Not found"},
        {Get("/api/staff/skip"), 404, "Not found"},
        {Post("/api/staff/login", R"({"pin": "1234"})"), 404, "Not found"}, // no AdminPin
        {"DELETE /api/now HTTP/1.1\r\nHost: x\r\n\r\n", 405, "Method not allowed"},
    };
    // Each case goes out on a connection of its own through Ask, so one refusal cannot affect the
    // next case's reply.
    for (const auto& c : cases) {
        const test::HttpReply reply = Ask(c.raw);
        EXPECT_EQ(reply.status, c.status) << c.raw.substr(0, 80);
        // Even refusals made before a body is read, such as 413 and 431, must answer with a JSON
        // body holding "error".
        EXPECT_EQ(reply.Json().value("error").toString().toStdString(), c.error)
            << c.raw.substr(0, 80);
        EXPECT_EQ(reply.Header("X-Content-Type-Options"), "nosniff");
        EXPECT_NE(reply.Header("Content-Security-Policy").find("default-src 'none'"),
                  std::string::npos);
    }
    EXPECT_TRUE(control_->Model().venue.Queue().Requests().empty());
    EXPECT_EQ(link_->Sent(), std::vector<std::string>{}) << "nothing reached the player";
    // The server still answers after every refusal.
    EXPECT_EQ(Ask(Get("/api/now")).status, 200);
}

TEST_F(WebApiTest, TagTextIsServedAsEscapedJsonAndThePageAsStrictHtml) {
    Make("[Kestrivane]\nQueue=1\n");
    const test::HttpReply found = Ask(Get("/api/search?q=alert"));
    ASSERT_EQ(found.status, 200);
    EXPECT_EQ(found.Header("Content-Type"), "application/json");
    EXPECT_EQ(found.body.find('<'), std::string::npos) << found.body;
    EXPECT_NE(found.body.find("\\u003cscript\\u003e"), std::string::npos) << found.body;
    const QJsonArray songs = found.Json().value("songs").toArray();
    ASSERT_EQ(songs.size(), 1);
    EXPECT_EQ(songs[0].toObject().value("title").toString().toStdString(), kScript);
    EXPECT_EQ(songs[0].toObject().value("artist").toString().toStdString(), "Eve & <b>");
    // evil.mp3 is the fifth song in the playlist, so its number is 5.
    EXPECT_EQ(songs[0].toObject().value("number").toInt(), 5);

    const test::HttpReply page = Ask(Get("/"));
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("id=\"search\""), std::string::npos);
    // The page may hold no inline script, which fits a policy of default-src 'none'; its code
    // comes from /app.js instead.
    EXPECT_EQ(page.body.find("<script>"), std::string::npos) << "no inline script";
    EXPECT_EQ(page.Header("Content-Security-Policy"), web::kContentSecurityPolicy);
    const test::HttpReply script = Ask(Get("/app.js"));
    ASSERT_EQ(script.status, 200);
    EXPECT_EQ(script.body.find("innerHTML"), std::string::npos) << "tag text is set as text";
    EXPECT_EQ(Ask(Get("/app.css")).status, 200);
}

TEST_F(WebApiTest, ARequestWaitsAndItsPlaceShowsOnTheCardAndInTheQueue) {
    Make("[Kestrivane]\nQueue=1\n");
    const test::HttpReply first = Ask(Get("/api/queue"));
    // The first visit sets a guest cookie. Its value is 32 characters long, so the whole
    // "kjguest=..." pair is 40 characters.
    const std::string guest = test::CookieSet(first, "kjguest");
    ASSERT_EQ(guest.size(), std::string("kjguest=").size() + 32) << first.head;

    // Alpha Song, entry 0, is playing, so Gamma Song waits at place 1 instead of being played.
    const test::HttpReply queued = Ask(Post("/api/request", RequestBody("Gamma Song"), guest));
    ASSERT_EQ(queued.status, 200) << queued.body;
    EXPECT_EQ(queued.Json().value("result").toString(), "Queued");
    EXPECT_EQ(queued.Json().value("place").toInt(), 1);
    // Card 2 shows Gamma Song (entry 2), and its number text now ends with its place in the queue,
    // "(1)".
    EXPECT_TRUE(view_.cards[2].number.endsWith("(1)")) << view_.cards[2].number.toStdString();
    EXPECT_EQ(link_->Sent(), std::vector<std::string>{}) << "the playing song is not cut";

    const QJsonObject queue = Ask(Get("/api/queue", guest)).Json();
    const QJsonObject item = queue.value("queue").toArray().at(0).toObject();
    EXPECT_EQ(item.value("title").toString(), "Gamma Song");
    EXPECT_EQ(item.value("id").toInteger(), IdOf("Gamma Song"));
    EXPECT_TRUE(item.value("mine").toBool());
    EXPECT_TRUE(queue.value("credits").isNull()) << "credits are off";
    EXPECT_FALSE(queue.value("staff").toBool()) << "no pin, no staff view";
    // Without the cookie the same queue item is someone else's, so "mine" is false.
    EXPECT_FALSE(Ask(Get("/api/queue"))
                     .Json()
                     .value("queue")
                     .toArray()
                     .at(0)
                     .toObject()
                     .value("mine")
                     .toBool())
        << "another guest's song";

    // A song already waiting (Gamma Song) and the song now playing (Alpha Song) are both refused
    // with 409.
    for (const char* title : {"Gamma Song", "Alpha Song"}) {
        const test::HttpReply again = Ask(Post("/api/request", RequestBody(title), guest));
        EXPECT_EQ(again.status, 409) << title;
        EXPECT_EQ(again.Json().value("error").toString(), "Already queued") << title;
    }

    const QJsonObject now = Ask(Get("/api/now")).Json();
    EXPECT_EQ(now.value("title").toString(), "Alpha Song");
    EXPECT_EQ(now.value("id").toInteger(), IdOf("Alpha Song"));
    // The cover path comes from /api/now as given. Alpha Song's album "First" has the picture made
    // in Make, so it is served as image/jpeg.
    const test::HttpReply cover = Ask(Get(now.value("cover").toString().toStdString()));
    EXPECT_EQ(cover.status, 200);
    EXPECT_EQ(cover.Header("Content-Type"), "image/jpeg");
    EXPECT_EQ(cover.body.substr(0, 2), "\xFF\xD8");
}

TEST_F(WebApiTest, EachGuestMayHaveSoManyWaitingAndRationsPayInsteadOfCredits) {
    // With Credits=1 and no credits given, a phone request is refused with "Insert coin".
    Make("[Kestrivane]\nQueue=1\nGuestRequests=2\nCredits=1\n");
    const std::string guest = test::CookieSet(Ask(Get("/api/queue")), "kjguest");
    EXPECT_EQ(Ask(Post("/api/request", RequestBody("Beta Song"), guest)).Json().value("error"),
              "Insert coin")
        << "a phone spends the jukebox's credits";
    control_->GiveCredits(5);
    EXPECT_EQ(Ask(Post("/api/request", RequestBody("Beta Song"), guest)).status, 200);
    EXPECT_EQ(Ask(Post("/api/request", RequestBody("Gamma Song"), guest)).status, 200);
    const test::HttpReply third = Ask(Post("/api/request", RequestBody("Delta Song"), guest));
    EXPECT_EQ(third.status, 429);
    EXPECT_EQ(third.Json().value("error").toString(), "Too many requests");
    // 5 credits given, 2 requests paid: 3 are left. The third request was refused by
    // GuestRequests=2 and cost nothing.
    EXPECT_EQ(control_->Model().venue.Credits(), 3);
    EXPECT_EQ(Ask(Post("/api/request", RequestBody("Delta Song"))).status, 200)
        << "another guest may";

    // The second Make builds a fresh controller with 0 credits. GuestCredits=1 gives each guest
    // one request of their own, refilled every 60 minutes.
    Make("[Kestrivane]\nQueue=1\nCredits=1\nGuestCredits=1\nGuestRefillMinutes=60\n");
    const std::string rationed = test::CookieSet(Ask(Get("/api/queue")), "kjguest");
    EXPECT_EQ(Ask(Get("/api/queue", rationed)).Json().value("guestCredits").toInt(), 1);
    EXPECT_EQ(Ask(Post("/api/request", RequestBody("Beta Song"), rationed)).status, 200)
        << "the ration pays, not the jukebox's 0 credits";
    EXPECT_EQ(control_->Model().venue.Credits(), 0);
    const test::HttpReply spent = Ask(Post("/api/request", RequestBody("Gamma Song"), rationed));
    EXPECT_EQ(spent.status, 409);
    EXPECT_EQ(spent.Json().value("error").toString(), "Insert coin");
}

TEST_F(WebApiTest, StaffPinLocksOutAfterFiveWrongTriesAndTheStaffVerbsWork) {
    Make("[Kestrivane]\nQueue=1\nCredits=1\nGuestRequests=5\nAdminPin=2468\n");
    EXPECT_TRUE(Ask(Get("/api/queue")).Json().value("staff").toBool());
    EXPECT_EQ(Ask(Post("/api/staff/skip", "{}")).status, 403);
    EXPECT_EQ(Ask(Post("/api/staff/skip", "{}", "kjstaff=" + std::string(32, 'a'))).status, 403)
        << "a made-up token";
    // Five wrong pins lock 127.0.0.1. The sixth try, though right, is refused with 429 and sets no
    // staff cookie.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Ask(Post("/api/staff/login", R"({"pin": "1111"})")).status, 403) << i;
    const test::HttpReply locked = Ask(Post("/api/staff/login", R"({"pin": "2468"})"));
    EXPECT_EQ(locked.status, 429) << "the right pin while locked out";
    EXPECT_EQ(test::CookieSet(locked, "kjstaff"), "");

    // Another phone, another address.
    const test::HttpReply in = Ask(Post("/api/staff/login", R"({"pin": "2468"})"), "127.0.0.2");
    ASSERT_EQ(in.status, 200);
    const std::string staff = test::CookieSet(in, "kjstaff");
    ASSERT_FALSE(staff.empty());
    // Three credits pay for the three requests, which are made from a third address; the queue
    // then holds entries 1, 2 and 3.
    control_->GiveCredits(3);
    for (const char* title : {"Beta Song", "Gamma Song", "Delta Song"})
        ASSERT_EQ(Ask(Post("/api/request", RequestBody(title)), "127.0.0.3").status, 200);

    // Place 2 is Gamma Song. Place 9 does not exist, so that removal is refused with 400.
    EXPECT_EQ(Ask(Post("/api/staff/remove", R"({"place": 2})", staff)).status, 200);
    EXPECT_EQ(Ask(Post("/api/staff/remove", R"({"place": 9})", staff)).status, 400);
    // A reference to the live queue, so the sizes checked after skip and clear see the server's
    // changes.
    const auto& queue = control_->Model().venue.Queue().Requests();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[1].entry, 3) << "Gamma Song left, Delta Song moved up";
    // All 3 credits were spent on the requests, so adding 5 leaves 5.
    EXPECT_EQ(Ask(Post("/api/staff/credits", R"({"add": 5})", staff)).Json().value("credits"), 5);
    EXPECT_EQ(Ask(Post("/api/staff/credits", R"({"add": 100000})", staff)).status, 400);
    // The recorded calls are cleared so Sent shows only what skip sent to the player.
    link_->calls.clear();
    EXPECT_EQ(Ask(Post("/api/staff/skip", "{}", staff)).status, 200);
    EXPECT_FALSE(link_->Sent().empty()) << "the first request plays";
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(Ask(Post("/api/staff/clear", "{}", staff)).status, 200);
    EXPECT_TRUE(queue.empty());
}

TEST_F(WebApiTest, AFloodFromOneAddressIsRefusedWhileOthersAreServed) {
    Make("[Kestrivane]\n");
    // Twice the burst goes out back to back on one connection. At least a quarter must be refused,
    // but not all, since the burst is allowed and the tokens refill while the requests go out.
    const int sent = int(web::RateLimit::kBurst) * 2;
    int refused = 0;
    test::WhileServing([&] {
        const int fd = test::Connect(port_);
        for (int i = 0; i < sent && fd >= 0; ++i)
            refused += test::Exchange(fd, Get("/api/queue")).status == 429;
        ::close(fd);
        return 0;
    });
    EXPECT_GT(refused, sent / 4);
    EXPECT_LT(refused, sent);
    EXPECT_EQ(Ask(Get("/api/queue"), "127.0.0.2").status, 200);
}

TEST_F(WebApiTest, APortInUseTurnsThePageOffAndTheJukeboxRunsOn) {
    // The port is held by this listener for the whole test, so the web page's later attempt to
    // listen on it fails.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const std::string port = std::to_string(taken.serverPort());
    Make("[Kestrivane]\nWebBind=127.0.0.1\nWebPort=" + port + "\n");
    // stderr is captured so the test can check the message that StartWebPage writes there.
    testing::internal::CaptureStderr();
    const auto page = web::StartWebPage(*control_);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(page, nullptr);
    const std::string text = "Web page off: port " + port + " is in use";
    EXPECT_NE(err.find(text), std::string::npos) << err;
    EXPECT_EQ(control_->Status(), text);

    Make("[Kestrivane]\nWebBind=127.0.0.1\n");
    // With no WebPort setting, StartWebPage makes no server at all.
    EXPECT_EQ(web::StartWebPage(*control_), nullptr) << "no port, no page";
}

} // namespace
