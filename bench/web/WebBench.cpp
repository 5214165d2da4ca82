// The phone page's costs on the real jukebox (booted offscreen in this process against the real
// player, its library tagged and indexed, the page on loopback), each printed beside its goal or
// its reference run:
// 1. page load in headless Chromium: from the request to the page's load event (goal 200 ms);
// 2. a request sent to its card showing the place in the queue (goal 500 ms);
// 3. 50 phones asking "now playing" every 2 s: the jukebox's processor time beside the same
//    span without them (goal: at most 2 % of a core more), and key -> repainted page, p95,
//    beside the run without them (goal: unchanged).
#include "bench/player/BenchPlayer.h"
#include "tests/phone/PhoneJukebox.h"
#include "tests/support/OffscreenApp.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <sys/resource.h>

using namespace kj;
using kj::bench::Now;

namespace {

constexpr int kPhones = 50;
constexpr double kPeriod = 2.0, kSpan = 20.0;

double OwnCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Figures {
    double median = 0, p95 = 0, max = 0;
    std::size_t count = 0;
};

Figures Of(std::vector<double> v) {
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v[std::size_t(q * double(v.size() - 1))]; };
    return {at(0.5), at(0.95), v.back(), v.size()};
}

void Print(const char* what, const Figures& f, const char* goal) {
    if (f.count == 0)
        std::printf("%-40s no figures\n", what);
    else
        std::printf("%-40s median %7.1f ms   p95 %7.1f ms   max %7.1f ms   (%zu; %s)\n", what,
                    f.median, f.p95, f.max, f.count, goal);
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

// A page key to the end of the paint it causes, 200 presses, forward and back.
std::vector<double> KeyToPaint(Form1& form) {
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    std::vector<double> ms;
    const int keys[] = {Qt::Key_PageDown, Qt::Key_PageUp};
    for (int round = 0; round < 200; ++round) {
        QApplication::processEvents();
        counter.paints = 0;
        const double t0 = Now();
        QKeyEvent down(QEvent::KeyPress, keys[round % 2], Qt::NoModifier);
        QKeyEvent up(QEvent::KeyRelease, keys[round % 2], Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &down);
        QCoreApplication::sendEvent(&form, &up);
        while (counter.paints == 0 && Now() - t0 < 1.0)
            QApplication::processEvents();
        if (counter.paints > 0)
            ms.push_back((Now() - t0) * 1000);
    }
    qApp->removeEventFilter(&counter);
    return ms;
}

// The jukebox's share of a core over `seconds` of its own event loop.
double CpuShare(double seconds) {
    const double cpu0 = OwnCpuSeconds(), t0 = Now();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    return (OwnCpuSeconds() - cpu0) / (Now() - t0) * 100;
}

// How the page is loaded (phone_browser.py's "load"), and what the figure is called.
const std::pair<const char*, const char*> kLoads[] = {
    {"first", "page load, a first visit"},
    {"again", "page load again, the browser's cache"},
    {"same", "page load, first, from the page itself"},
};

// 15 loads of the page at `url` in headless Chromium, each its milestones in ms, and as many of
// `reference`, round by round in the same browser.
std::pair<std::vector<QJsonObject>, std::vector<QJsonObject>>
Loads(const QString& url, const QString& reference, const char* how) {
    test::PhoneScript phone("tests/phone/phone_browser.py", {"load", url, "15", how, reference});
    phone.wait(240000);
    std::pair<std::vector<QJsonObject>, std::vector<QJsonObject>> loads;
    for (const QByteArray& line : QByteArray::fromStdString(phone.output()).split('\n'))
        if (const QJsonDocument doc = QJsonDocument::fromJson(line); doc.isObject())
            (doc.object().value("url").toInt() == 2 ? loads.second : loads.first)
                .push_back(doc.object());
    return loads;
}

// The load event's figures, and the median of each milestone and of the end of each file.
void PrintLoads(const std::vector<QJsonObject>& loads, const char* what, const char* goal) {
    const auto median = [&](const auto& of) {
        std::vector<double> v;
        for (const QJsonObject& load : loads)
            if (const QJsonValue t = of(load); t.isDouble())
                v.push_back(t.toDouble());
        return Of(v).median;
    };
    const auto at = [&](const char* milestone) {
        return median([&](const QJsonObject& load) { return load.value(milestone); });
    };
    const auto ended = [&](const char* file) {
        return median([&](const QJsonObject& load) {
            const QJsonObject files = load.value("files").toObject();
            for (auto it = files.begin(); it != files.end(); ++it)
                if (it.key().startsWith(file))
                    return it.value().toArray().at(1);
            return QJsonValue();
        });
    };
    std::map<QString, int> last; // what the load event waited for last
    for (const QJsonObject& load : loads)
        ++last[load.value("late").toArray().at(0).toString()];
    QString lastText;
    for (const auto& [file, times] : last)
        lastText += QString(" %1 x%2").arg(file.isEmpty() ? "none" : file).arg(times);
    std::vector<double> ms;
    for (const QJsonObject& load : loads)
        ms.push_back(load.value("load").toDouble());
    Print(what, Of(ms), goal);
    const auto text = [](double t) { return t > 0 ? QString::number(t, 'f', 0) : QString("-"); };
    std::printf("    medians (ms): response %s-%s, app.css %s, app.js %s, DOM %s, "
                "DOMContentLoaded %s, /api/now %s, /api/queue %s, cover %s, load event %s-%s; "
                "last before it:%s\n",
                qPrintable(text(at("responseStart"))), qPrintable(text(at("responseEnd"))),
                qPrintable(text(ended("/app.css"))), qPrintable(text(ended("/app.js"))),
                qPrintable(text(at("domInteractive"))), qPrintable(text(at("domContentLoaded"))),
                qPrintable(text(ended("/api/now"))), qPrintable(text(ended("/api/queue"))),
                qPrintable(text(ended("/api/cover/"))), qPrintable(text(at("loadStart"))),
                qPrintable(text(at("load"))), qPrintable(lastText));
}

} // namespace

int main() {
    std::vector<test::PhoneSong> songs;
    for (int i = 1; i <= 12; ++i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        songs.push_back({n + ".mp3", "Tune " + n, "Bench Band", 180});
    }
    test::PhoneJukebox jukebox(songs, {{"Queue", "1"}, {"GuestRequests", "50"}}, false);
    if (const std::string failed = jukebox.boot(); !failed.empty()) {
        std::fprintf(stderr, "web bench: %s\n", failed.c_str());
        return 1;
    }
    Form1& form = jukebox.form();
    const int first = jukebox.entryOf("01.mp3");
    jukebox.play(first);
    test::PumpUntil([&] { return form.View().SongNP.caption() == "Tune 01"; }, 10000);
    const QString url = QString::fromStdString(jukebox.url());
    std::printf("The jukebox's page at %s, %zu songs, the index on\n\n", jukebox.url().c_str(),
                songs.size());

    // 1. Page load, beside the same files from a plain static server (what the browser itself
    // takes on this machine), which answers the page's first two calls as the jukebox answered
    // them once; the same browser opens one and then the other in each round.
    {
        const QString port = QString::number(jukebox.port() + 1);
        test::PhoneScript plain(
            "bench/web/phones.py",
            {"serve", QString(std::getenv("KJ_SOURCE_DIR")) + "/assets/web", port, "600", url});
        test::PumpUntil([] { return false; }, 1000); // it listens
        const QString reference = "http://127.0.0.1:" + port + "/";
        for (const auto& [how, what] : kLoads) {
            const auto [page, files] = Loads(url, reference, how);
            PrintLoads(page, what, how == kLoads[0].first ? "goal <= 200 ms" : "no goal");
            PrintLoads(files, "  reference: the files, static", "Python's http.server");
        }
    }

    // 2. A request to its card showing its place: the cards after the playing song's.
    {
        const int start = int(form.Model().PageStart());
        QStringList args = {"request", url, "tune"};
        for (int card = 1; card <= 8; ++card)
            args << QString::number(start + card + 1); // the number the card shows
        test::PhoneScript phone("bench/web/phones.py", args);
        std::map<int, double> shown; // card -> when it first showed a place
        const double end = Now() + 60;
        while (!phone.done() && Now() < end) {
            QApplication::processEvents();
            for (int card = 1; card <= 8; ++card)
                if (!shown.count(card) &&
                    form.View().lblTagNum[std::size_t(card)].caption().endsWith(")"))
                    shown[card] = Now();
        }
        std::vector<double> ms;
        std::istringstream lines(phone.output());
        for (std::string line; std::getline(lines, line);) {
            double sent = 0;
            int number = 0, status = 0, place = 0;
            if (std::sscanf(line.c_str(), "%lf %d %d %d", &sent, &number, &status, &place) != 4 ||
                status != 200) {
                std::printf("  refused: %s\n", line.c_str());
                continue;
            }
            const int card = number - 1 - start;
            if (shown.count(card))
                ms.push_back((shown[card] - sent) * 1000);
        }
        Print("request -> its card shows its place", Of(ms), "goal <= 500 ms");
    }

    // 3. The phones' cost, beside the same span without them.
    const double quiet = CpuShare(kSpan);
    const Figures keysQuiet = Of(KeyToPaint(form));
    test::PhoneScript phones("bench/web/phones.py",
                             {"poll", url, QString::number(kPhones), QString::number(kPeriod),
                              QString::number(kSpan + 40)});
    CpuShare(kPeriod * 2); // every phone has started
    const double busy = CpuShare(kSpan);
    const Figures keysBusy = Of(KeyToPaint(form));
    phones.wait(int(kSpan + 60) * 1000);
    std::printf("%-40s %5.2f %% of a core   beside %5.2f %% without phones   (%+.2f; goal <= "
                "+2 %%)\n",
                "50 phones polling now playing every 2 s", busy, quiet, busy - quiet);
    std::printf("%-40s %s\n", "  the phones", phones.output().c_str());
    std::printf("%-40s p95 %6.2f ms with the phones   beside %6.2f ms without   (median %.2f / "
                "%.2f; goal: unchanged)\n",
                "key -> repainted page", keysBusy.p95, keysQuiet.p95, keysBusy.median,
                keysQuiet.median);
    return 0;
}
