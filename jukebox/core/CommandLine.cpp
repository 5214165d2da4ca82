/*
 * Turns the arguments after the program's name into one action: run, print a text and exit with
 * status 0, or refuse with an error text and status 2. The arguments are checked left to right,
 * and the first help, version or unknown long option decides.
 */
#include "jukebox/core/CommandLine.h"

namespace kj {
namespace {

constexpr std::string_view kProgram = "kestrivane-jukebox";
constexpr std::string_view kVersion = "1.0";
constexpr int kUsageError = 2; // as getopt-based programs end on a bad option

std::string Help() {
    return std::string("Usage: ") + std::string(kProgram) +
           " [--help] [--version]\n"
           "Full-screen jukebox: pages through the music library as cards of ten songs and\n"
           "plays the chosen one through its player, winamp.exe. Everything else comes from\n"
           "jukebox.ini (the keys, the music folders, the look, the venue settings).\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "\n"
           "Qt's own options (-platform NAME, -display DISPLAY) are passed to Qt.\n"
           "The settings are described in kestrivane-jukebox(1).\n";
}

} // namespace

CommandLine ReadCommandLine(const std::vector<std::string_view>& args) {
    for (const std::string_view arg : args) {
        // Everything after "--" is left alone, so "-- --help" runs the jukebox.
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h")
            return {CommandLine::Action::Print, Help(), 0};
        if (arg == "--version")
            return {CommandLine::Action::Print,
                    std::string(kProgram) + " " + std::string(kVersion) + "\n", 0};
        // Single-dash arguments such as Qt's -platform fall through untouched; only double-dash
        // ones not matched above are refused.
        if (arg.starts_with("--"))
            return {CommandLine::Action::Refuse,
                    std::string(kProgram) + ": unrecognized option '" + std::string(arg) +
                        "'\nTry '" + std::string(kProgram) + " --help' for more information.\n",
                    kUsageError};
    }
    // With no deciding argument, the default is Run with an empty text and status 0.
    return {};
}

} // namespace kj
