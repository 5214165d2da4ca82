// A guest's phone end to end: the real jukebox (offscreen, booted against the real player playing
// through a private sound server, its library of encoded and tagged songs indexed) serves its
// page on loopback; the address is read from the QR code on the window as a phone's camera reads
// it; headless Chromium opens it, types three letters, requests the song found and sees it in the
// page's queue; the jukebox's card shows the request's place, and when the song playing ends the
// player plays the request.
#include "platform/messages/PlayerMessageTable.h"
#include "tests/jukebox/web/HttpClient.h"
#include "tests/phone/PhoneJukebox.h"
#include "tests/support/OffscreenApp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace kj;
using namespace kj::test;

namespace {

TEST(PhoneRequest, AGuestFindsAndRequestsASongFromThePageTheQrCodeShows) {
    if (!PulseServer::Available())
        GTEST_SKIP() << "pulseaudio and pulseaudio-utils are needed (scripts/setup.sh)";
    // The song playing when the guest requests, long enough for the browser to start; the
    // request, the only one whose title starts with "har"; two more.
    PhoneJukebox jukebox({{"1.mp3", "Opening Night", "The Regulars", 25},
                          {"2.mp3", "Harbour Lights", "Pier Nine", 3},
                          {"3.mp3", "Moss and Stone", "Lichen", 25},
                          {"4.mp3", "Field Recording", "Lichen", 25}},
                         {{"Queue", "1"}}, true);
    const std::string booted = jukebox.boot();
    ASSERT_EQ(booted, "");
    Form1& form = jukebox.form();
    PlayerProcess& player = jukebox.player();
    const int opening = jukebox.entryOf("1.mp3"), harbour = jukebox.entryOf("2.mp3");
    ASSERT_GE(opening, 0);
    ASSERT_GE(harbour, 0);
    jukebox.play(opening);
    ASSERT_TRUE(PumpUntil([&] { return form.View().SongNP.caption() == "Opening Night"; }, 10000));

    // The address as a phone's camera reads it off the screen.
    const std::string url = jukebox.readCode();
    ASSERT_EQ(url, jukebox.url());

    PhoneScript phone("tests/phone/phone_browser.py",
                      {"request", QString::fromStdString(url), "har"});
    ASSERT_TRUE(PumpUntil([&] { return phone.done(); }, 90000)) << "the phone took too long";
    const std::string out = phone.output();
    const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    ASSERT_EQ(phone.exitCode(), 0) << out << phone.errors();
    EXPECT_TRUE(answer["title"].toString().contains("Harbour Lights")) << out;
    EXPECT_EQ(answer["message"].toString(), "Queued (1)") << out;

    // The card of the request shows its place, as for a request made at the screen.
    const auto card = [&] { return harbour - int(form.Model().PageStart()); };
    const auto shown = [&] {
        const int c = card();
        return c >= 0 && c < kCardCount ? form.View().lblTagNum[std::size_t(c)].caption()
                                        : QString("no card");
    };
    EXPECT_TRUE(PumpUntil([&] { return shown().endsWith(" (1)"); }, 5000)) << shown().toStdString();
    EXPECT_EQ(player.user(0, win::player::kCurrent), opening) << "the request waits its turn";

    // The song playing ends; the request plays.
    EXPECT_TRUE(PumpUntil(
        [&] {
            return player.user(0, win::player::kCurrent) == harbour &&
                   player.user(0, win::player::kPlaying) == win::player::state::kPlaying;
        },
        40000));
    EXPECT_TRUE(PumpUntil([&] { return form.View().SongNP.caption() == "Harbour Lights"; }, 5000));

    form.close();
    EXPECT_TRUE(form.Control().ShutDown());
    EXPECT_EQ(PlayerProcess::waitExit(player.pid(), 5000), 0) << "the shutdown closed the player";
}

// "Now playing" as a phone asks it follows the real player: the song it moves to, a pause (the
// time standing still) and the time going on again.
TEST(PhoneRequest, NowPlayingFollowsThePlayersSongAndPause) {
    PhoneJukebox jukebox(
        {{"1.mp3", "Opening Night", "The Regulars", 30}, {"2.mp3", "Moss and Stone", "Lichen", 30}},
        {}, false);
    ASSERT_EQ(jukebox.boot(), "");
    const auto now = [&] { return Send(jukebox.port(), Get("/api/now")).Json(); };
    const auto nowUntil = [&](const auto& holds) {
        QJsonObject seen;
        PumpUntil([&] { return holds(seen = now()); }, 15000);
        return seen;
    };
    // Asked from the start: the index names the song once its first sync has reached it.
    jukebox.play(jukebox.entryOf("1.mp3"));
    QJsonObject seen = nowUntil([](const QJsonObject& o) {
        return o["title"] == "Opening Night" && o["playing"].toBool() &&
               o["elapsed"].toInt() >= 1 && o["id"].isDouble();
    });
    EXPECT_EQ(seen["title"], "Opening Night");
    EXPECT_EQ(seen["artist"], "The Regulars");
    EXPECT_EQ(seen["length"].toInt(), 30);
    const QJsonValue first = seen["id"];
    EXPECT_TRUE(first.isDouble());

    jukebox.player().command(win::player::kPause);
    seen = nowUntil([](const QJsonObject& o) { return !o["playing"].toBool(); });
    ASSERT_FALSE(seen["playing"].toBool()) << "the pause";
    const int paused = seen["elapsed"].toInt();
    PumpUntil([] { return false; }, 1500);
    EXPECT_EQ(now()["elapsed"].toInt(), paused) << "the time stands while paused";
    jukebox.player().command(win::player::kPause);
    seen = nowUntil([&](const QJsonObject& o) {
        return o["playing"].toBool() && o["elapsed"].toInt() > paused;
    });
    EXPECT_GT(seen["elapsed"].toInt(), paused) << "and goes on";

    jukebox.play(jukebox.entryOf("2.mp3"));
    seen = nowUntil([](const QJsonObject& o) { return o["title"] == "Moss and Stone"; });
    EXPECT_EQ(seen["title"], "Moss and Stone");
    EXPECT_EQ(seen["artist"], "Lichen");
    EXPECT_TRUE(seen["playing"].toBool());
    EXPECT_NE(seen["id"], first);
    EXPECT_LE(seen["elapsed"].toInt(), 2) << "its own time, from its start";
}

// A port another program holds: the jukebox runs on without its page, and shows no code that
// would lead a phone nowhere.
TEST(PhoneRequest, APortInUseShowsNoCode) {
    PhoneJukebox jukebox({{"1.mp3", "Opening Night", "The Regulars", 5}}, {}, false);
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, jukebox.port()));
    ASSERT_EQ(jukebox.boot(), "");
    EXPECT_TRUE(jukebox.form().PageCode().isHidden());
    EXPECT_EQ(jukebox.readCode(), "");
    EXPECT_EQ(jukebox.form().View().picright.geometry(),
              SnapToPixels(jukebox.form().ScreenLayout().picRight))
        << "the panes have their whole height";
}

} // namespace
