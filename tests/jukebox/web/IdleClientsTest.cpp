// Idle and slow clients beside the real window offscreen: 200 connections held open and one that
// sends its request a byte at a time never hold up the keys, the repaint or other phones, and
// are closed once idle.
#include "jukebox/Form1.h"
#include "jukebox/web/WebServer.h"
#include "tests/jukebox/web/HttpClient.h"
#include "tests/support/OffscreenApp.h"
#include "tests/support/RecordingPlayerLink.h"

#include <QApplication>
#include <QKeyEvent>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kj;
using namespace std::chrono_literals;

namespace {

constexpr int kIdle = 200;

TEST(IdleClients, HoldNothingUpAndAreClosedOnceIdle) {
    const fs::path root = fs::temp_directory_path() / ("kj-web-idle-" + std::to_string(::getpid()));
    fs::create_directories(root);
    auto app = test::OffscreenApp(root, "web_idle_test");
    std::ofstream(root / "jukebox.ini") << "[Kestrivane]\n";
    Form1Options options{root, root, false};
    auto link = std::make_unique<test::RecordingPlayerLink>();
    for (int i = 0; i < 40; ++i)
        link->player.playlist.push_back("/nowhere/song" + std::to_string(i) + ".mp3");
    const auto playlist = link->player.playlist;
    options.player = std::move(link);
    auto form = std::make_unique<Form1>(std::move(options));
    Jukebox& m = form->Model();
    m.UiDown = "40";
    m.ReadKeyMap();
    for (const std::string& song : playlist)
        m.PlayList1.addItem(song);
    m.PlayList1.setCurrentIndex(0);
    form->show();
    QApplication::processEvents();

    web::ConnectionLimits limits;
    // Long enough for every connection to be made on a loaded machine first.
    limits.idle = 8s;
    limits.request = 5s;
    web::WebServer server(
        form->Control(), [] { return nullptr; }, form->Control().Settings(), root, limits);
    const auto port = server.Listen("127.0.0.1", 0);
    ASSERT_TRUE(port);

    // 200 idle connections from four loopback addresses, and one slow request.
    // Connected on a thread while the server accepts: more than the listen backlog at once.
    std::vector<int> idle = test::WhileServing([&] {
        std::vector<int> fds;
        const char* sources[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"};
        for (int i = 0; i < kIdle; ++i)
            fds.push_back(test::Connect(*port, sources[i % 4]));
        return fds;
    });
    ASSERT_EQ(int(idle.size()), kIdle);
    ASSERT_EQ(std::count(idle.begin(), idle.end(), -1), 0);
    const int slow = test::Connect(*port, "127.0.0.5");
    ASSERT_GE(slow, 0);
    ASSERT_EQ(::send(slow, "GET /api/now HTTP/1.1\r\n", 23, MSG_NOSIGNAL), 23);
    ASSERT_TRUE(test::PumpUntil([&] { return server.Connections() == kIdle + 1; }, 5000))
        << server.Connections();

    // The keys still move the frame, one event at a time through the loop.
    for (int step = 1; step <= 3; ++step) {
        const QRect before = form->View().shpCursor.geometry();
        QApplication::postEvent(form.get(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
        QApplication::postEvent(form.get(),
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier));
        EXPECT_TRUE(test::PumpUntil([&] { return m.CurrentCard == step; }, 2000)) << step;
        EXPECT_NE(form->View().shpCursor.geometry(), before) << step;
    }
    // Another phone is served meanwhile.
    const test::HttpReply now = test::Send(*port, test::Get("/api/now"), "127.0.0.6");
    EXPECT_EQ(now.status, 200);

    // The slow request is closed first, at its deadline; then the idle connections. Each reads
    // the end of its stream.
    ASSERT_TRUE(test::PumpUntil([&] { return server.Connections() <= kIdle; }, 10000));
    EXPECT_EQ(server.Connections(), kIdle) << "only the slow request has gone";
    ASSERT_TRUE(test::PumpUntil([&] { return server.Connections() == 0; }, 20000))
        << server.Connections();
    idle.push_back(slow);
    const int closed = test::WhileServing([&] {
        int ends = 0;
        char byte;
        for (int fd : idle) {
            const ssize_t n = ::recv(fd, &byte, 1, 0);
            ends += n == 0 || (n < 0 && errno == ECONNRESET);
        }
        return ends;
    });
    EXPECT_EQ(closed, kIdle + 1);
    for (int fd : idle)
        ::close(fd);
    form.reset();
    app.reset();
    fs::remove_all(root);
}

TEST(IdleClients, ConnectionsBeyondTheBoundsAreClosedAtOnce) {
    const fs::path root =
        fs::temp_directory_path() / ("kj-web-bound-" + std::to_string(::getpid()));
    fs::create_directories(root);
    auto app = test::OffscreenApp(root, "web_idle_test");
    std::ofstream(root / "jukebox.ini") << "[Kestrivane]\n";
    Form1Options options{root, root, false};
    options.player = std::make_unique<test::RecordingPlayerLink>();
    auto form = std::make_unique<Form1>(std::move(options));
    web::ConnectionLimits limits;
    limits.perAddress = 3;
    limits.connections = 5;
    web::WebServer server(
        form->Control(), [] { return nullptr; }, form->Control().Settings(), root, limits);
    const auto port = server.Listen("127.0.0.1", 0);
    ASSERT_TRUE(port);
    std::vector<int> fds;
    for (int i = 0; i < 4; ++i)
        fds.push_back(test::Connect(*port, "127.0.0.1"));
    ASSERT_TRUE(test::PumpUntil([&] { return server.Connections() == 3; }, 3000));
    for (int i = 0; i < 3; ++i)
        fds.push_back(test::Connect(*port, "127.0.0.2"));
    test::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(server.Connections(), 5);
    EXPECT_EQ(test::Send(*port, test::Get("/api/now"), "127.0.0.3").status, 0) << "full";
    for (int fd : fds)
        ::close(fd);
    ASSERT_TRUE(test::PumpUntil([&] { return server.Connections() == 0; }, 3000));
    EXPECT_EQ(test::Send(*port, test::Get("/api/now"), "127.0.0.3").status, 200);
    form.reset();
    app.reset();
    fs::remove_all(root);
}

} // namespace
