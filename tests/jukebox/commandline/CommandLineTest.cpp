// --help and --version answer as Linux programs do, before any display is needed.
#include "jukebox/core/CommandLine.h"

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using kj::CommandLine;
using kj::ReadCommandLine;

// Each case passes ReadCommandLine a list of arguments and checks the action and exit status it
// returns. Help and version give Print with 0. No arguments, or only Qt's own "-platform
// offscreen", give Run with 0. A misspelt long option gives Refuse with 2. After "--", "--help" is
// not read as an option, so the program runs.
TEST(CommandLine, HelpAndVersionPrintUnknownLongOptionsAreRefused) {
    struct Case {
        std::vector<std::string_view> args;
        CommandLine::Action action;
        int status;
    };
    // The third case shows that "--version" is still found after a Qt option and its value.
    const Case cases[] = {
        {{}, CommandLine::Action::Run, 0},
        {{"--help"}, CommandLine::Action::Print, 0},
        {{"-h"}, CommandLine::Action::Print, 0},
        {{"-platform", "offscreen", "--version"}, CommandLine::Action::Print, 0},
        {{"-platform", "offscreen"}, CommandLine::Action::Run, 0}, // Qt's own
        {{"--hlep"}, CommandLine::Action::Refuse, 2},
        {{"--", "--help"}, CommandLine::Action::Run, 0},
    };
    for (const auto& c : cases) {
        const auto line = ReadCommandLine(c.args);
        // PrintToString names the failing argument list, since one loop covers every case.
        EXPECT_EQ(line.action, c.action) << testing::PrintToString(c.args);
        EXPECT_EQ(line.status, c.status) << testing::PrintToString(c.args);
    }
    // The refusal's text quotes the unknown option in single quotes, the same form the other test
    // expects on stderr.
    EXPECT_NE(ReadCommandLine({"--hlep"}).text.find("'--hlep'"), std::string::npos);
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs the built jukebox with `arg` and an environment without any display.
Outcome RunJukebox(const char* arg) {
    // mkstemp replaces the six X's in place and opens the file. The names are kept so that both
    // files can be unlinked after they are read.
    char outName[] = "/tmp/kj-cl-out-XXXXXX", errName[] = "/tmp/kj-cl-err-XXXXXX";
    const int out = ::mkstemp(outName), err = ::mkstemp(errName);
    const pid_t pid = ::fork();
    // In the child, stdout and stderr are redirected into the two files. The environment holds
    // only PATH, so no display variable reaches the program.
    if (pid == 0) {
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::alarm(20); // a jukebox that started after all must not hang the test
        char* argv[] = {const_cast<char*>("kestrivane-jukebox"), const_cast<char*>(arg), nullptr};
        char* envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
        ::execve(KJ_JUKEBOX_EXE, argv, envp);
        ::_exit(127);
    }
    Outcome run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal is reported as 128 plus the signal number, as shells do. For
    // example, the 20-second SIGALRM (14 on Linux) gives 142.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    for (auto [fd, text] : {std::pair{out, &run.out}, std::pair{err, &run.err}}) {
        std::array<char, 4096> buffer{};
        // pread starts each read at the string's current size, so the file is read from its start
        // whatever offset the child's writes left. Chunks of up to 4096 bytes are appended until
        // pread returns 0 at the end of the file.
        for (ssize_t n; (n = ::pread(fd, buffer.data(), buffer.size(), text->size())) > 0;)
            text->append(buffer.data(), static_cast<std::size_t>(n));
        ::close(fd);
    }
    ::unlink(outName);
    ::unlink(errName);
    return run;
}

// The built executable is run once per option. Help and version must exit 0, and an unknown long
// option must exit 2 with nothing on stdout.
TEST(CommandLine, TheProgramAnswersWithoutADisplay) {
    const Outcome help = RunJukebox("--help");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_TRUE(help.out.starts_with("Usage: kestrivane-jukebox")) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_EQ(help.err, "");

    const Outcome version = RunJukebox("--version");
    EXPECT_EQ(version.status, 0) << version.err;
    // The version line is compared in full, including its trailing newline.
    EXPECT_EQ(version.out, "kestrivane-jukebox 1.0\n");

    const Outcome wrong = RunJukebox("--fullscreen");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_NE(wrong.err.find("unrecognized option '--fullscreen'"), std::string::npos) << wrong.err;
}

} // namespace
