#pragma once

// The application of a window test: Qt's offscreen platform with one 1024 x 768 screen, the size
// the layout's reference figures are given for.

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace kj::test {

// `folder` receives the screen description; `name` becomes the program's name.
inline std::unique_ptr<QApplication> OffscreenApp(const std::filesystem::path& folder,
                                                  const char* name) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path screen = folder / "screen.json";
    std::ofstream(screen) << R"({"screens":[{"name":"s1","x":0,"y":0,"width":1024,"height":768,)"
                             R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen.string()).c_str(), 1);
    // QApplication keeps argc and argv for its whole life.
    static std::string program;
    program = name;
    static int argc = 1;
    static char* argv[] = {program.data(), nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

// Handles the application's events every 20 ms until `done` holds (true) or `timeoutMs` passes
// (false).
template <class Done>
bool PumpUntil(Done done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        QApplication::processEvents();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace kj::test
