// Presswatch on a real X server: keys pressed through the X server's test extension reach
// the window as a keyboard's would, scan codes and all.
#include "tools/presswatch/Form1.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A private Xvfb display, stopped when the object goes.
class XvfbServer {
public:
    XvfbServer() {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                     "800x600x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // Xvfb writes the display number it took, then a newline, once it accepts clients.
        std::string number;
        char c = 0;
        while (m_pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        ::close(fds[0]);
        if (c == '\n' && !number.empty())
            m_display = ":" + number;
    }
    ~XvfbServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return m_display; } // empty when it did not start

private:
    pid_t m_pid = -1;
    std::string m_display;
};

int xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
}

// Lets the window handle what the X server sent until its caption is `expected`.
QString captionOnceItIs(const presswatch::Form1& form, const QString& expected) {
    const QDeadlineTimer deadline(5000);
    while (form.caption() != expected && !deadline.hasExpired())
        QTest::qWait(10);
    return form.caption();
}

TEST(PresswatchOnX11, RealKeysShowTheirCodesWhileHeld) {
    presswatch::Form1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(xdotool("windowfocus --sync " + std::to_string(form.winId())), 0);

    const std::pair<const char*, QString> keys[] = {
        {"a", " 65"},      {"5", " 53"},          {"KP_5", " 101"},
        {"KP_0", " 96"},   {"semicolon", " 186"}, {"bracketleft", " 219"},
        {"grave", " 192"}, {"Shift_L", " 16"},    {"Control_R", " 17"},
        {"Alt_L", " 18"},  {"Return", " 13"},     {"KP_Enter", " 13"},
        {"Up", " 38"},     {"Tab", " 9"},         {"F5", " 116"},
        {"space", " 32"},  {"Escape", " 27"},     {"Next", " 34"},
    };
    for (const auto& [keysym, code] : keys) {
        ASSERT_EQ(xdotool(std::string("keydown ") + keysym), 0);
        EXPECT_EQ(captionOnceItIs(form, code), code) << keysym;
        ASSERT_EQ(xdotool(std::string("keyup ") + keysym), 0);
        EXPECT_EQ(captionOnceItIs(form, ""), "") << keysym;
    }
}

TEST(PresswatchOnX11, TwoKeysHeldShowTheLastAndEitherReleaseClears) {
    presswatch::Form1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(xdotool("windowfocus --sync " + std::to_string(form.winId())), 0);

    ASSERT_EQ(xdotool("keydown Shift_L"), 0);
    EXPECT_EQ(captionOnceItIs(form, " 16"), " 16");
    ASSERT_EQ(xdotool("keydown b"), 0);
    EXPECT_EQ(captionOnceItIs(form, " 66"), " 66");
    ASSERT_EQ(xdotool("keyup Shift_L"), 0);
    EXPECT_EQ(captionOnceItIs(form, ""), "");
    ASSERT_EQ(xdotool("keyup b"), 0);
}

} // namespace

// Qt's X11 platform talks to D-Bus, whose library keeps one buffer to the end of the
// process; the leak checker of sanitizer builds is told to let it be.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS(); // listing needs no display
    const XvfbServer server;
    if (server.display().empty()) {
        std::fprintf(stderr, "Xvfb did not start (scripts/setup.sh installs xvfb)\n");
        return 1;
    }
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
