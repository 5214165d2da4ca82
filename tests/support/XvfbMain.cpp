// The main of the tests that need an X server: they run as a Qt application on a private
// Xvfb display.
#include "tests/support/XvfbServer.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

// A test may ask for a screen of its own size.
#ifndef KJ_XVFB_SCREEN
#define KJ_XVFB_SCREEN "800x600x24"
#endif

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS(); // listing needs no display
    const kj::test::XvfbServer server(KJ_XVFB_SCREEN);
    if (server.display().empty()) {
        std::fprintf(stderr, "Xvfb did not start (scripts/setup.sh installs xvfb)\n");
        return 1;
    }
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

// Qt's X11 platform talks to D-Bus, whose library keeps one buffer to the end of the
// process; the leak checker of sanitizer builds is told to let it be.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
