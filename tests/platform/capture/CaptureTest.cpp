// The capture devices against SDL's dummy driver and a real PulseAudio server with a null sink.

#include "platform/capture/CaptureDevices.h"
#include "tests/support/SessionBus.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

namespace kj::capture {
namespace {

using namespace std::chrono_literals;

// Spread of the left channel: 0 for silence.
int leftSpread(const Buffer& b) {
    int lo = 255, hi = 0;
    for (std::size_t i = 0; i < b.size(); i += 2) {
        lo = std::min<int>(lo, b[i]);
        hi = std::max<int>(hi, b[i]);
    }
    return hi - lo;
}

// Stands in for the player's output monitor, which lives in another process.
class CountingDevice final : public CaptureDevice {
public:
    Wait waitForBuffer(Buffer& into, std::chrono::milliseconds) override {
        into.fill(static_cast<std::uint8_t>(++count));
        return Wait::Filled;
    }
    void reset() override {}
    int readyFd() const override { return -1; }
    int count = 0;
};

// SDL's start registers on the session bus, which the devices do not need: a bus that has
// stopped answering must not hold up the listing (the jukebox's boot), and the address is left
// as it was for the rest of the program. SDL tries the bus once per process: this test comes
// first, and its child makes the process's first start.
TEST(CaptureDevices, ASessionBusThatDoesNotAnswerHoldsUpNoListing) {
    test::SessionBus bus;
    ASSERT_TRUE(bus.running());
    ::kill(bus.pid(), SIGSTOP);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        const CaptureDevices devices;
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        ::_exit(devices.count() != 1 ? 2 : !address || address != bus.address() ? 3 : 0);
    }
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; ended == 0 && waited < 5000; waited += 20) {
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0)
            QThread::msleep(20);
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ::kill(bus.pid(), SIGCONT);
    ASSERT_EQ(ended, child) << "the listing waited for the bus";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: a device missing, 3: the bus address changed";
}

TEST(CaptureDevices, DeviceZeroIsTheGivenMonitorThenSdlDevicesInOrder) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    int opened = 0;
    CaptureDevices devices(DeviceEntry{"Player output", [&opened] {
                                           ++opened;
                                           return std::make_unique<CountingDevice>();
                                       }});
    ASSERT_EQ(devices.count(), 2);
    EXPECT_EQ(devices.name(0), "Player output");
    EXPECT_EQ(devices.name(1), "System audio capture device");
    auto monitor = devices.open(0);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(opened, 1);
    Buffer b{};
    EXPECT_EQ(monitor->waitForBuffer(b, 10ms), Wait::Filled);
    EXPECT_EQ(b[0], 1);

    EXPECT_EQ(devices.name(-1), "");
    EXPECT_EQ(devices.name(2), "");
    EXPECT_EQ(devices.open(-1), nullptr);
    EXPECT_EQ(devices.open(2), nullptr);
}

TEST(CaptureDevices, DummyDeviceRecordsSilenceAtTheRealPace) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    CaptureDevices devices;
    ASSERT_EQ(devices.count(), 1);
    auto device = devices.open(0);
    ASSERT_NE(device, nullptr);

    Buffer b{};
    b.fill(7);
    // Queued just now: nothing can have arrived yet.
    EXPECT_EQ(device->waitForBuffer(b, 0ms), Wait::TimedOut);
    EXPECT_EQ(b[0], 7);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(device->waitForBuffer(b, 2s), Wait::Filled) << i;
        EXPECT_EQ(std::count(b.begin(), b.end(), 128), 512) << i;
    }
    // Eight buffers are 186 ms of sound: a device that waits is not handing out stale copies.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    device->reset();
    EXPECT_EQ(device->waitForBuffer(b, 2s), Wait::Filled);

    // An event loop is woken by the descriptor: readable once a buffer is full, and a zero wait
    // then takes it; taken, the descriptor is quiet until the next one.
    for (int i = 0; i < 3; ++i) {
        pollfd ready{device->readyFd(), POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 2000), 1) << i;
        EXPECT_EQ(device->waitForBuffer(b, 0ms), Wait::Filled) << i;
        ready.revents = 0;
        EXPECT_EQ(::poll(&ready, 1, 0), 0) << i;
    }
}

// A PulseAudio server of our own with a null sink; its monitor records what is played into it.
class PulseNullSink : public ::testing::Test {
protected:
    void SetUp() override {
        const QString pulseaudio = QStandardPaths::findExecutable("pulseaudio");
        const QString pacat = QStandardPaths::findExecutable("pacat");
        const QString pactl = QStandardPaths::findExecutable("pactl");
        if (pulseaudio.isEmpty() || pacat.isEmpty() || pactl.isEmpty())
            GTEST_SKIP() << "pulseaudio, pacat and pactl are needed";
        ASSERT_TRUE(dir_.isValid());
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("XDG_RUNTIME_DIR", dir_.path());
        env_.insert("HOME", dir_.path());
        server_.setProcessEnvironment(env_);
        server_.setProgram(pulseaudio);
        server_.setArguments({"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                              "--use-pid-file=no", "-L",
                              "module-native-protocol-unix auth-anonymous=1", "-L",
                              "module-null-sink sink_name=nullsink", "-L", "module-always-sink"});
        server_.setStandardOutputFile(QProcess::nullDevice());
        server_.setStandardErrorFile(QProcess::nullDevice());
        server_.start();
        ASSERT_TRUE(server_.waitForStarted(5000));
        const QString socket = dir_.path() + "/pulse/native";
        for (int i = 0; i < 100 && !QFile::exists(socket); ++i)
            QThread::msleep(50);
        ASSERT_TRUE(QFile::exists(socket));
        // The socket comes before the sink: wait until the sink's monitor is there too.
        bool ready = false;
        for (int i = 0; i < 100 && !ready; ++i) {
            QProcess list;
            list.setProcessEnvironment(env_);
            list.start(pactl, {"list", "short", "sources"});
            list.waitForFinished(3000);
            ready = list.readAllStandardOutput().contains("nullsink.monitor");
            if (!ready)
                QThread::msleep(50);
        }
        ASSERT_TRUE(ready);
        setenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit().constData(), 1);
        setenv("HOME", dir_.path().toLocal8Bit().constData(), 1);
        setenv("SDL_AUDIODRIVER", "pulse", 1);
    }

    void TearDown() override {
        for (QProcess* p : {&player_, &server_})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
    }

    // Plays a loud 440 Hz tone into the null sink.
    void playTone(double seconds) {
        QByteArray pcm;
        const int frames = static_cast<int>(seconds * kSampleRate);
        for (int i = 0; i < frames; ++i) {
            const auto v = static_cast<char>(
                std::lround(128 + 100 * std::sin(2 * M_PI * 440.0 * i / kSampleRate)));
            pcm.append(v).append(v);
        }
        player_.setProcessEnvironment(env_);
        player_.start("pacat", {"--playback", "--raw", "--format=u8", "--rate=11025",
                                "--channels=2", "--device=nullsink"});
        ASSERT_TRUE(player_.waitForStarted(5000));
        player_.write(pcm); // 33 kB: fits the pipe at once
        player_.waitForBytesWritten(3000);
        player_.closeWriteChannel();
    }

    // Reads buffers for up to the given time until one matches.
    template <typename Pred>
    bool readUntil(CaptureDevice& device, std::chrono::milliseconds within, Pred pred) {
        const auto end = std::chrono::steady_clock::now() + within;
        Buffer b{};
        while (std::chrono::steady_clock::now() < end) {
            if (device.waitForBuffer(b, 500ms) == Wait::Filled && pred(b))
                return true;
        }
        return false;
    }

    QTemporaryDir dir_;
    QProcessEnvironment env_;
    QProcess server_;
    QProcess player_;
};

TEST_F(PulseNullSink, MonitorRecordsAToneAsAWaveAndSilenceAsAFlatLine) {
    CaptureDevices devices;
    int monitor = -1;
    for (int n = 0; n < devices.count(); ++n)
        if (devices.name(n).find("Monitor of") != std::string::npos)
            monitor = n;
    ASSERT_GE(monitor, 0) << "the null sink's monitor is listed";
    auto device = devices.open(monitor);
    ASSERT_NE(device, nullptr);

    // The null sink renders its first block after up to 2 s.
    EXPECT_TRUE(readUntil(*device, 4s, [](const Buffer& b) { return leftSpread(b) <= 2; }));
    playTone(1.5);
    EXPECT_TRUE(readUntil(*device, 3s, [](const Buffer& b) { return leftSpread(b) > 100; }));
    player_.kill();
    EXPECT_TRUE(readUntil(*device, 4s, [](const Buffer& b) { return leftSpread(b) <= 2; }));
}

TEST_F(PulseNullSink, ADeviceWhoseServerDiesStopsDelivering) {
    CaptureDevices devices;
    ASSERT_GE(devices.count(), 1);
    auto device = devices.open(0);
    ASSERT_NE(device, nullptr);
    Buffer b{};
    // The null sink renders its first block after up to 2 s.
    ASSERT_EQ(device->waitForBuffer(b, 4s), Wait::Filled);
    server_.kill();
    server_.waitForFinished(3000);
    Wait last = Wait::Filled;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (last == Wait::Filled && std::chrono::steady_clock::now() < end)
        last = device->waitForBuffer(b, 300ms);
    EXPECT_EQ(last, Wait::Gone);
}

} // namespace
} // namespace kj::capture
