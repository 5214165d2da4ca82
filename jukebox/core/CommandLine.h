#pragma once
// The jukebox's command line. It has no options of its own beyond --help and --version, which
// print and end before any window or display is needed; Qt's own options (-platform, -display)
// pass through to Qt.
#include <string>
#include <string_view>
#include <vector>

namespace kj {

struct CommandLine {
    enum class Action { Run, Print, Refuse };
    Action action = Action::Run;
    std::string text; // what to print: on the standard output for Print, the error for Refuse
    int status = 0;   // the exit status for Print and Refuse
};

// The action the arguments after the program's name ask for. An unknown long option ("--x") is
// refused, as a mistyped --help must not take over the screen.
CommandLine ReadCommandLine(const std::vector<std::string_view>& args);

} // namespace kj
