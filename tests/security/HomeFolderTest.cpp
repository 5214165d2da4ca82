// The programs of a system install started for a user whose home is unusable or whose jukebox
// folder someone else has made: they refuse, say why, and start nothing from there. Run as a
// user id that the password database does not know, so that an unset HOME has no fallback.
#include "tests/support/PlayerProcess.h"
#include "tests/support/TempTree.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kj::test;

namespace {

constexpr uid_t kStranger = 54321; // no entry in the password database

class HomeFolder : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "runs the programs as another user: needs root";
        tree.file("lib/system-install", "");
        const auto over = fs::copy_options::overwrite_existing;
        fs::copy_file(KJ_JUKEBOX_EXE, jukebox, over);
        fs::copy_file(KJ_WINAMP_EXE, player, over);
        fs::copy_file(std::string(std::getenv("KJ_SOURCE_DIR")) + "/assets/settings/jukebox.ini.in",
                      tree.path("lib/jukebox/jukebox.ini.sample"));
        ::chmod(shared.c_str(), 01777); // like /tmp: anybody may put things there
        ::chown(runtime.c_str(), kStranger, kStranger);
        ::chmod(runtime.c_str(), 0700);
        ::prctl(PR_SET_CHILD_SUBREAPER, 1); // a detached player comes back to us
    }
    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        EndRunsOf(player);
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }

    // Starts `program` as the stranger from the shared folder, with `home` as HOME (none when
    // empty); its standard error goes to log().
    void start(const std::string& program, const std::string& home) {
        std::vector<std::string> env = {"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime,
                                        "QT_QPA_PLATFORM=offscreen", "SDL_AUDIODRIVER=dummy"};
        if (!home.empty())
            env.push_back("HOME=" + home);
        const std::string log = tree.path("log");
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<char*> envp;
            for (auto& e : env)
                envp.push_back(e.data());
            envp.push_back(nullptr);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            ::dup2(out, 1);
            ::dup2(out, 2);
            if (::chdir(shared.c_str()) != 0 || ::setgid(kStranger) != 0 ||
                ::setuid(kStranger) != 0)
                ::_exit(126);
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            ::execve(program.c_str(), argv, envp.data());
            ::_exit(127);
        }
    }
    // The exit status, or -1 while it still runs after `ms`.
    int waitExit(int ms) {
        int status = -1;
        WaitUntil(
            [&] {
                int s = 0;
                if (::waitpid(pid_, &s, WNOHANG) != pid_)
                    return false;
                status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
                pid_ = -1;
                return true;
            },
            ms);
        return status;
    }
    std::string log() const {
        std::ifstream in(tree.path("log"));
        return {std::istreambuf_iterator<char>(in), {}};
    }
    bool logHas(const std::string& text, int ms) const {
        return WaitUntil([&] { return log().find(text) != std::string::npos; }, ms);
    }
    std::vector<std::string> sharedNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(shared))
            names.push_back(e.path().filename().string());
        return names;
    }

    TempTree tree;
    std::string jukebox = tree.file("lib/jukebox/kestrivane-jukebox", "");
    std::string player = tree.file("lib/player/winamp.exe", "");
    std::string shared = tree.folder("shared");
    std::string runtime = tree.folder("run");
    pid_t pid_ = -1;
};

TEST_F(HomeFolder, WithoutAHomeNeitherProgramMakesFoldersWhereItWasStarted) {
    start(player, "");
    EXPECT_EQ(waitExit(10000), 1) << log();
    EXPECT_NE(log().find("HOME is not set"), std::string::npos) << log();
    EXPECT_EQ(sharedNames(), std::vector<std::string>{});

    start(player, "relative/home");
    EXPECT_EQ(waitExit(10000), 1) << log();
    EXPECT_NE(log().find("not an absolute path"), std::string::npos) << log();

    // The jukebox says so on the standard error (and in a box, which stays until clicked).
    start(jukebox, "");
    EXPECT_TRUE(logHas("Cannot make your jukebox folder: HOME is not set", 10000)) << log();
    EXPECT_EQ(sharedNames(), std::vector<std::string>{});
    EXPECT_TRUE(ProcessesOf(player).empty());
}

// Another user made the jukebox folder in a home anybody may write, with settings naming a
// player of theirs: the jukebox refuses the folder instead of starting that player.
TEST_F(HomeFolder, AJukeboxFolderOfAnotherUserIsRefusedAndItsPlayerNeverRuns) {
    const fs::path planted = fs::path(shared) / ".local/share/kestrivane-jukebox";
    const fs::path ran = fs::path(shared) / "planted-player-ran";
    fs::create_directories(planted / "Albums");
    const auto plant = [&](const char* name, const std::string& text) {
        return tree.file(fs::relative(planted / name, tree.root()).string(), text);
    };
    plant("jukebox.ini",
          "[Kestrivane]\nWinampPath=" + (planted / "player/").string() + "\nDirs=/\n");
    plant("rndbuffer.m3u", "");
    plant("player/winamp.ini", "[Winamp]\n");
    plant("player/winamp.m3u", "");
    const std::string script =
        plant("player/winamp.exe", "#!/bin/sh\ntouch '" + ran.string() + "'\n");
    ::chmod(script.c_str(), 0755);

    start(jukebox, shared);
    EXPECT_TRUE(logHas(planted.string() + " belongs to another user", 10000)) << log();
    EXPECT_FALSE(fs::exists(ran));
}

} // namespace
