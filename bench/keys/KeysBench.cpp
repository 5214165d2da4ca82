// 1. A key press to the repainted page: the time from the key event to the end of the paint it
//    causes, beside one frame of a 60 Hz screen (16.7 ms).
// 2. The poll's processor time while the real player plays: this process and the player, with
//    the poll running and, as the reference, with it off.
// 3. Both inside the running jukebox's capture loop, where keys wait for the loop's next pump.
#include "bench/player/BenchPlayer.h"
#include "jukebox/Form1.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using kj::bench::Now;

namespace {

double OwnCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Counts paint events of the window and its elements.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void Press(kj::Form1& form, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &up);
}

void SetKeys(kj::Form1& f) {
    f.Model().UiUp = "38", f.Model().UiDown = "40", f.Model().UiPrevpage = "33",
    f.Model().UiNextpage = "34";
    f.Model().UiRight = "39", f.Model().UiLeft = "37", f.Model().JPause = "80";
    f.Model().ReadKeyMap();
}

void Percentiles(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::size_t(q * double(ms.size() - 1))]; };
    std::printf("%-34s median %6.2f ms   p95 %6.2f ms   max %6.2f ms   (one 60 Hz frame: 16.7 "
                "ms; %zu presses)\n",
                what, at(0.5), at(0.95), ms.back(), ms.size());
}

void KeyToPaint(const fs::path& folder, const std::vector<std::string>& songs) {
    kj::Form1 form(kj::Form1Options{folder, folder, false});
    SetKeys(form);
    for (const auto& s : songs)
        form.Model().PlayList1.addItem(s);
    form.Model().PlayList1.setCurrentIndex(0);
    form.show();
    QApplication::processEvents();
    PaintCounter counter;
    qApp->installEventFilter(&counter);

    const auto measure = [&](const char* what, const std::vector<int>& keys) {
        std::vector<double> ms;
        int unpainted = 0;
        for (int round = 0; round < 200; ++round) {
            const int key = keys[std::size_t(round) % keys.size()];
            QApplication::processEvents();
            counter.paints = 0;
            const double t0 = Now();
            Press(form, key);
            // The repaint is posted: run the events until it has been drawn.
            while (counter.paints == 0 && Now() - t0 < 1.0)
                QApplication::processEvents();
            QApplication::processEvents(); // the rest of the same update pass
            if (counter.paints == 0)
                ++unpainted;
            else
                ms.push_back((Now() - t0) * 1000);
        }
        if (ms.empty())
            std::printf("%-34s nothing was repainted\n", what);
        else
            Percentiles(what, ms);
        if (unpainted > 0 && !ms.empty())
            std::printf("%-34s %d presses repainted nothing\n", "", unpainted);
    };
    measure("page forward / back (page keys)",
            {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_PageUp});
    form.Model().CurrentCard = 4;
    measure("frame right / left (right, left)", {Qt::Key_Right, Qt::Key_Left});
    qApp->removeEventFilter(&counter);
}

void PollCost(const fs::path& folder, const std::string& song, double seconds) {
    kj::bench::BenchPlayer player;
    kj::Form1 form(kj::Form1Options{folder, folder, false});
    form.Control().Player().Attach(std::int32_t(player.hwnd()));
    form.Model().PlayList1.addItem(song);
    form.show();

    kj::win::COPYDATASTRUCT cds;
    cds.dwData = 100;
    cds.cbData = std::uint32_t(song.size() + 1);
    cds.lpData = song.c_str();
    kj::win::SendMessageA(player.hwnd(), kj::win::WM_COPYDATA, 1, kj::win::LPARAM(&cds));
    kj::win::SendMessageA(player.hwnd(), kj::win::WM_COMMAND, 40045, 0);

    const auto run = [&](bool poll) {
        form.View().Update.setEnabled(poll);
        int ticks = 0;
        const auto counting =
            QObject::connect(&form.View().Update, &QTimer::timeout, [&] { ++ticks; });
        const double own0 = OwnCpuSeconds(), player0 = player.cpuSeconds(), t0 = Now();
        QEventLoop loop; // the window's ordinary event loop, idle between ticks
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        const double wall = Now() - t0;
        const double own = (OwnCpuSeconds() - own0) / wall * 100;
        const double theirs = (player.cpuSeconds() - player0) / wall * 100;
        form.View().Update.setEnabled(false);
        QObject::disconnect(counting);
        std::printf("%-34s jukebox %5.2f %% of a core   player %5.2f %%   %.0f ticks/s   "
                    "(goal: poll <= 1 %%)\n",
                    poll ? "poll on, player playing" : "reference: poll off, playing", own, theirs,
                    ticks / wall);
        return own;
    };
    const double off = run(false);
    const double on = run(true);
    std::printf("%-34s %5.2f %% of a core for the poll itself (on - off)\n", "poll cost", on - off);
    std::printf("%-34s \"%s\"  \"%s\"\n", "shown",
                form.View().lblBitRate.caption().toUtf8().constData(),
                form.View().lblStatus.caption().toUtf8().constData());
}

// The running jukebox: the capture loop carries the program and pumps events between buffers.
// Keys come from outside the loop (another thread posts them, as the platform queues a real key)
// and the time runs to the end of the paint they cause. The poll runs too, at the loop's pace.
void InsideCaptureLoop(const fs::path& folder, const std::vector<std::string>& songs,
                       double seconds) {
    kj::bench::BenchPlayer player;
    for (const auto& s : songs) {
        kj::win::SendCopyData(player.hwnd(), 1, 100,
                              {reinterpret_cast<const std::uint8_t*>(s.c_str()), s.size() + 1});
    }
    kj::win::SendMessageA(player.hwnd(), kj::win::WM_COMMAND, 40045, 0);

    kj::Form1 form(kj::Form1Options{folder, folder, false});
    SetKeys(form);
    form.Control().Player().Attach(std::int32_t(player.hwnd()));
    for (const auto& s : songs)
        form.Model().PlayList1.addItem(s);
    form.Model().PlayList1.setCurrentIndex(0);
    form.show();

    std::vector<double> ms;
    int pollTicks = 0;
    QObject::connect(&form.View().Update, &QTimer::timeout, [&] { ++pollTicks; });
    // The page keys rebuild and repaint the cards within the key's handler (each card is drawn
    // at once), so the handler's end is the repainted page.
    std::vector<double> waited;
    std::atomic<bool> stop{false};
    std::thread keys([&] {
        const int order[] = {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_PageUp};
        for (int i = 0; !stop; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(97)); // off the buffer's beat
            if (stop)
                break;
            const int key = order[i % 4];
            // Queued to the window's thread as the platform queues a real key; handled at the
            // loop's next pump.
            const double queued = Now();
            QMetaObject::invokeMethod(
                &form,
                [&, key, queued] {
                    waited.push_back((Now() - queued) * 1000);
                    Press(form, key);
                    ms.push_back((Now() - queued) * 1000);
                },
                Qt::QueuedConnection);
        }
    });

    // First the loop without the poll (the reference), then with it.
    double cpu0 = 0, t0 = 0;
    const auto report = [&](const char* what) {
        const double wall = Now() - t0;
        std::printf(
            "%-34s jukebox %5.2f %% of a core (visualizer, keys, poll)   poll %.0f ticks/s\n", what,
            (OwnCpuSeconds() - cpu0) / wall * 100, pollTicks / wall);
        cpu0 = OwnCpuSeconds();
        t0 = Now();
        pollTicks = 0;
    };
    const int half = int(seconds * 500);
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(half, [&] {
            report("capture loop, poll off");
            form.View().Update.setEnabled(true);
            QTimer::singleShot(half, [&] {
                report("capture loop, poll on");
                stop = true;
                form.Visualizer().StopCapture();
                form.EndProgram(0);
            });
        });
        cpu0 = OwnCpuSeconds();
        t0 = Now();
        form.Visualizer().Start();
    });
    qApp->exec();
    stop = true;
    keys.join();
    if (ms.empty()) {
        std::printf("%-34s nothing was repainted\n", "key queued to repainted page");
    } else {
        Percentiles("key queued to key handled", waited);
        Percentiles("key queued to page repainted", ms);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const fs::path folder =
        fs::temp_directory_path() / ("kj-keys-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string song = (folder / "long.mp3").string();
    if (!kj::bench::Shell("ffmpeg -nostdin -y -loglevel error -f lavfi -i "
                          "sine=frequency=300:duration=60 -ac 2 -ar 44100 -b:a 128k -write_id3v1 1 "
                          "-metadata title=Long -metadata artist=Ann -metadata album=Bench '" +
                          song + "'")) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    // A playlist of real tagged files: every card of a new page reads a tag.
    std::vector<std::string> songs;
    for (int i = 0; i < 100; ++i) {
        const fs::path copy = folder / ("song" + std::to_string(i) + ".mp3");
        fs::copy_file(song, copy);
        songs.push_back(copy.string());
    }
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string only = argc > 1 ? argv[1] : ""; // "keys", "poll" or "loop": that part alone
    if (only.empty() || only == "keys") {
        std::printf("== key press to repainted page (%s)\n",
                    QGuiApplication::platformName().toUtf8().constData());
        KeyToPaint(folder, songs);
    }
    if (only != "keys" && only != "loop") {
        std::printf("== now-playing poll, %d s each\n", 10);
        PollCost(folder, song, 10);
    }
    if (only.empty() || only == "loop") {
        std::printf("== the running jukebox: capture loop with the player's output, %d s\n", 20);
        InsideCaptureLoop(folder, songs, 20);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}
