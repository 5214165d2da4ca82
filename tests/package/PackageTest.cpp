// The Debian package as a user gets it: made from this build by cpack, unpacked into a temporary
// root, and its programs run from there for a user whose home is empty.
#include "platform/files/WholeFile.h"
#include "platform/messages/PlayerMessageTable.h"
#include "platform/messages/WindowMessages.h"
#include "platform/profile/Profile.h"
#include "tests/support/JukeboxRig.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/TempTree.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using kj::files::ReadWholeFile;
namespace msg = kj::win::player;

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

// Every entry under `root` with what it is: a file's bytes, a link's target, a folder's mark.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(e.path(), root).string();
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        const std::string mode = std::to_string(st.st_mode) + ":";
        if (e.is_symlink())
            entries[name] = mode + "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            entries[name] = mode + "/";
        else
            entries[name] = mode + ReadWholeFile(e.path()).value_or("<unreadable>");
    }
    return entries;
}

std::string Setting(const fs::path& ini, const char* section, const char* key) {
    return kj::profile::ReadString(ini, section, key, "<absent>", 4096);
}

class Package : public ::testing::Test {
protected:
    // The package is made once per test run, by the test package.made (ctest -L package).
    static void SetUpTestSuite() {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(KJ_PACKAGE_DIR, ec))
            if (e.path().extension() == ".deb")
                deb_ = e.path();
    }

    void SetUp() override {
        ASSERT_FALSE(deb_.empty()) << "no package in " KJ_PACKAGE_DIR ": ctest -L package makes it";
        ASSERT_EQ(Shell("dpkg-deb -x '" + deb_.string() + "' '" + root.string() + "'"), 0);
        ::chmod(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // The player leaves the jukebox's session; as our orphan it can be collected.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }

    void TearDown() override {
        if (jukebox_ > 0 && ::waitpid(jukebox_, nullptr, WNOHANG) == 0) {
            ::kill(jukebox_, SIGKILL);
            ::waitpid(jukebox_, nullptr, 0);
        }
        kj::test::EndRunsOf(player.string());
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }

    // Starts the installed jukebox from the home folder, as a desktop entry does, with nothing
    // of this process's environment but the path.
    void startJukebox() {
        const std::vector<std::string> env = {
            "PATH=/usr/bin:/bin",         "HOME=" + home.string(),
            "XDG_RUNTIME_DIR=" + runtime, "XDG_MUSIC_DIR=" + music.string(),
            "QT_QPA_PLATFORM=offscreen",  "SDL_AUDIODRIVER=dummy"};
        const std::string exe = (root / "usr/bin/kestrivane-jukebox").string();
        const std::string log = tree.path("jukebox.log");
        jukebox_ = ::fork();
        if (jukebox_ == 0) {
            std::vector<char*> envp;
            for (const auto& e : env)
                envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            const int null = ::open("/dev/null", O_RDWR);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(null, 0);
            ::dup2(out, 1);
            ::dup2(out, 2);
            if (::chdir(home.c_str()) != 0)
                ::_exit(126);
            char* argv[] = {const_cast<char*>("kestrivane-jukebox"), nullptr};
            ::execve(exe.c_str(), argv, envp.data());
            ::_exit(127);
        }
    }

    int waitJukebox(int timeoutMs) {
        int status = -1;
        kj::test::WaitUntil(
            [&] {
                int s = 0;
                if (::waitpid(jukebox_, &s, WNOHANG) != jukebox_)
                    return false;
                status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
                jukebox_ = -1;
                return true;
            },
            timeoutMs);
        return status;
    }

    kj::win::LRESULT message(kj::win::WPARAM w, kj::win::LPARAM l) const {
        return kj::win::SendMessageA(kj::win::FindWindowA(msg::kWindowClass), kj::win::WM_USER, w,
                                     l);
    }
    std::string log() const { return ReadWholeFile(tree.path("jukebox.log")).value_or(""); }

    kj::test::TempTree tree;
    fs::path root = tree.folder("root");
    fs::path home = tree.folder("home");
    fs::path music = tree.folder("music");
    std::string runtime = tree.folder("run");
    fs::path installed = root / "usr/lib/kestrivane-jukebox";
    fs::path player = installed / "player/winamp.exe";
    fs::path mine = home / ".local/share/kestrivane-jukebox";

    pid_t jukebox_ = -1;
    static inline fs::path deb_;
};

TEST_F(Package, AFreshUserGetsTheirFolderHearsASongAndKeepsTheStateThere) {
    const auto before = Snapshot(root);
    const std::vector<fs::path> songs = {music / "a.mp3", music / "b.mp3"};
    for (const auto& song : songs)
        fs::copy_file(kj::test::LongSong(), song);

    startJukebox();
    ASSERT_TRUE(kj::test::WaitUntil(
        [&] { return message(0, msg::kPlaying) == msg::state::kPlaying; }, 30000))
        << log();

    // The user's folder, made from the installed defaults.
    const fs::path ini = mine / "jukebox.ini";
    EXPECT_EQ(Setting(ini, "Kestrivane", "WinampPath"), (mine / "player/").string());
    EXPECT_EQ(Setting(ini, "Kestrivane", "Dirs"), (music / "").string());
    EXPECT_NE(ReadWholeFile(ini).value_or("").find("; The music folders"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(mine / "rndbuffer.m3u"), "");
    EXPECT_TRUE(fs::is_directory(mine / "Albums"));
    for (const char* picture :
         {"background.jpg", "nptag.jpg", "tag.jpg", "slider.jpg", "colorbands.jpg", "bubble.bmp"})
        EXPECT_EQ(ReadWholeFile(mine / picture), ReadWholeFile(installed / "jukebox" / picture))
            << picture;
    EXPECT_EQ(fs::read_symlink(mine / "player/winamp.exe"), player);
    EXPECT_NE(Setting(mine / "player/winamp.ini", "Winamp", "extlist"), "<absent>");
    // The installed player plays: the jukebox started it.
    EXPECT_EQ(kj::test::ProcessesOf(player.string()).size(), 1u);

    // The second song plays; the shutdown saves its state in the user's folder.
    message(1, msg::kSetCurrent);
    kj::win::SendMessageA(kj::win::FindWindowA(msg::kWindowClass), kj::win::WM_COMMAND, msg::kPlay,
                          0);
    ASSERT_TRUE(kj::test::WaitUntil([&] { return message(0, msg::kCurrent) == 1; }, 10000));
    // The state saved is the entry before the playing one, as the jukebox has always saved it.
    ASSERT_EQ(::kill(jukebox_, SIGTERM), 0);
    EXPECT_EQ(waitJukebox(20000), 0) << log();
    EXPECT_TRUE(
        kj::test::WaitUntil([&] { return kj::test::ProcessesOf(player.string()).empty(); }, 10000));

    EXPECT_EQ(Setting(ini, "dont tamper with", "LastSong"), songs[0].string());
    EXPECT_EQ(Setting(ini, "dont tamper with", "VolumeState"), "255");
    EXPECT_EQ(Setting(ini, "dont tamper with", "Shuffle"), "0");
    EXPECT_NE(ReadWholeFile(mine / "player/winamp.m3u").value_or("").find(songs[1].string()),
              std::string::npos);

    // Nothing of the install was written.
    EXPECT_EQ(Snapshot(root), before);
}

// Japanese, Chinese and Korean titles need a font that none of the look's fonts is: the package
// brings one (the card's drawing of such a title is tested with the font aliases in assets/).
TEST_F(Package, ItBringsAFontForCjkTitles) {
    EXPECT_EQ(Shell("dpkg-deb -f '" + deb_.string() +
                    "' Depends | grep -q 'fonts-wqy-microhei | fonts-noto-cjk'"),
              0);
    const auto aliases = ReadWholeFile(installed / "jukebox/fonts.conf").value_or("");
    EXPECT_NE(aliases.find("<family>WenQuanYi Micro Hei</family>"), std::string::npos);
}

// The value of `key` in an entry or unit file; empty when it has none.
std::string Value(const std::string& text, const std::string& key) {
    const auto at = text.find("\n" + key + "=");
    if (at == std::string::npos)
        return {};
    const auto from = at + key.size() + 2;
    return text.substr(from, text.find('\n', from) - from);
}

TEST_F(Package, DesktopAndKioskEntriesStartWhatIsInstalled) {
    // Exec names a program on the path (/usr/bin) or by its installed path.
    const auto installedProgram = [&](const std::string& exec) {
        const fs::path program =
            exec.starts_with('/') ? fs::path(exec) : "/usr/bin" / fs::path(exec);
        return fs::is_regular_file(root / program.relative_path());
    };
    for (const char* name : {"kestrivane-jukebox", "tintscout", "presswatch"}) {
        const auto entry =
            ReadWholeFile(root / "usr/share/applications" / (std::string(name) + ".desktop"));
        ASSERT_TRUE(entry) << name;
        EXPECT_TRUE(installedProgram(Value(*entry, "Exec"))) << Value(*entry, "Exec");
    }
    const auto jukebox = *ReadWholeFile(root / "usr/share/applications/kestrivane-jukebox.desktop");
    EXPECT_TRUE(fs::is_regular_file(root / "usr/share/icons/hicolor/scalable/apps" /
                                    (Value(jukebox, "Icon") + ".svg")));

    // The kiosk start: a user unit that restarts the jukebox however it ended, the quit key's
    // status 0 included (only a stop by systemd leaves it down), and the autostart entry that
    // starts that unit.
    const auto unit = *ReadWholeFile(root / "usr/lib/systemd/user/kestrivane-jukebox.service");
    EXPECT_TRUE(installedProgram(Value(unit, "ExecStart")));
    EXPECT_EQ(Value(unit, "Restart"), "always");
    EXPECT_EQ(Value(unit, "RestartPreventExitStatus"), "");
    const auto kiosk =
        *ReadWholeFile(root / "usr/share/kestrivane-jukebox/kestrivane-jukebox-kiosk.desktop");
    EXPECT_NE(Value(kiosk, "Exec").find("systemctl --user start kestrivane-jukebox.service"),
              std::string::npos);
}

} // namespace
