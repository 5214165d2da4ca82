// Presswatch on a real X server: keys pressed through the X server's test extension reach
// the window as a keyboard's would, scan codes and all.
#include "tests/support/XvfbServer.h"
#include "tools/presswatch/Form1.h"

#include <QDeadlineTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

using kj::test::xdotool;

namespace {

// Lets the window handle what the X server sent until its caption is `expected`.
QString captionOnceItIs(const kj::presswatch::Form1& form, const QString& expected) {
    // qWait runs the event loop so that X events reach the window, polling every 10 ms for up to 5
    // s. The caption is returned either way, so a failed expectation shows what was there.
    const QDeadlineTimer deadline(5000);
    while (form.caption() != expected && !deadline.hasExpired())
        QTest::qWait(10);
    return form.caption();
}

TEST(PresswatchOnX11, RealKeysShowTheirCodesWhileHeld) {
    kj::presswatch::Form1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // windowfocus --sync waits until the form has the focus, so the keys sent next go to it.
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
        // Press and release are separate commands, so the caption can be checked while the key is
        // down.
        ASSERT_EQ(xdotool(std::string("keydown ") + keysym), 0);
        EXPECT_EQ(captionOnceItIs(form, code), code) << keysym;
        ASSERT_EQ(xdotool(std::string("keyup ") + keysym), 0);
        EXPECT_EQ(captionOnceItIs(form, ""), "") << keysym;
    }
}

TEST(PresswatchOnX11, TwoKeysHeldShowTheLastAndEitherReleaseClears) {
    kj::presswatch::Form1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(xdotool("windowfocus --sync " + std::to_string(form.winId())), 0);

    // Shift goes down first, then b: the caption follows the later key, and releasing Shift clears
    // it even though b is still down.
    ASSERT_EQ(xdotool("keydown Shift_L"), 0);
    EXPECT_EQ(captionOnceItIs(form, " 16"), " 16");
    ASSERT_EQ(xdotool("keydown b"), 0);
    EXPECT_EQ(captionOnceItIs(form, " 66"), " 66");
    ASSERT_EQ(xdotool("keyup Shift_L"), 0);
    EXPECT_EQ(captionOnceItIs(form, ""), "");
    // Releasing b leaves no key held down on the display.
    ASSERT_EQ(xdotool("keyup b"), 0);
}

} // namespace
