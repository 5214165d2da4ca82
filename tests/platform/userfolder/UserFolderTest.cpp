/*
 * Checks how the user's own folder is found and filled. IsSystemInstall looks for a system-install
 * file in the parent of a program folder. UserFolder, MusicFolder and MusicDirOfUserDirs pick
 * folders from the XDG values, taking only absolute ones that fit a settings line. MakeUserFolder
 * copies the defaults, fills the sample settings through FillSample and links the player. On later
 * starts it keeps the user's files, and it refuses folders that others may write to or own.
 */
#include "platform/userfolder/UserFolder.h"

#include "platform/files/WholeFile.h"
#include "platform/userfolder/FirstStart.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace kj::userfolder;
using kj::files::ReadWholeFile;

TEST(UserFolder, SystemInstallIsMarkedInTheInstallRoot) {
    kj::test::TempTree tree;
    // The marker sits in the root above both the program and player folders, so a folder under
    // that root counts as installed even if it holds no files.
    tree.file("usr/lib/kestrivane-jukebox/system-install", "");
    tree.file("usr/lib/kestrivane-jukebox/jukebox/kestrivane-jukebox");
    tree.file("install/jukebox/kestrivane-jukebox");
    EXPECT_TRUE(IsSystemInstall(tree.path("usr/lib/kestrivane-jukebox/jukebox")));
    EXPECT_TRUE(IsSystemInstall(tree.path("usr/lib/kestrivane-jukebox/player")));
    // A folder laid out by `cmake --install` keeps its files itself.
    EXPECT_FALSE(IsSystemInstall(tree.path("install/jukebox")));
    // A folder named like the marker is no marker.
    fs::create_directories(tree.path("install/system-install"));
    EXPECT_FALSE(IsSystemInstall(tree.path("install/jukebox")));
}

TEST(UserFolder, XdgFoldersFollowTheirVariablesOnlyWhenAbsolute) {
    struct Case {
        XdgEnvironment env;
        const char *data, *music;
    };
    // The fields are home, data folder, config folder and music folder, and a relative data or
    // music value is ignored in favour of the folder under home.
    const Case cases[] = {
        {{"/home/a", "", "", ""}, "/home/a/.local/share/kestrivane-jukebox", "/home/a/Music"},
        {{"/home/a", "/data", "", "/tunes"}, "/data/kestrivane-jukebox", "/tunes"},
        {{"/home/a", "rel/data", "", "rel/tunes"},
         "/home/a/.local/share/kestrivane-jukebox",
         "/home/a/Music"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserFolder(c.env), c.data) << c.env.dataHome;
        EXPECT_EQ(MusicFolder(c.env), c.music) << c.env.musicDir;
    }
}

// A home that is empty or relative would put every folder under the folder the program was
// started in, where anybody may have put a player to be started.
TEST(UserFolder, AnEmptyOrRelativeHomeIsRefusedWithTheRemedy) {
    for (const char* home : {"", ".", "home/a", "./x"}) {
        // HomeProblem returns a message naming HOME for each such value, and an empty string for
        // an absolute home.
        const std::string problem = HomeProblem({home, "/data", "", ""});
        EXPECT_NE(problem.find("HOME"), std::string::npos) << "'" << home << "': " << problem;
    }
    EXPECT_EQ(HomeProblem({"/home/a", "", "", ""}), "");
}

// Dirs is one line of folders separated by ";": a music folder holding either would be split in
// two or start a line of its own in the new jukebox.ini.
TEST(UserFolder, MusicFoldersThatASettingsLineCannotHoldArePassedOver) {
    // With true the folder must also hold no ';', as an entry of Dirs, while with false a ';'
    // passes but a newline still fails; tabs and DEL count as breaking too.
    EXPECT_TRUE(FitsSetting("/srv/Rock & Pop/", true));
    EXPECT_TRUE(FitsSetting("/home/a;b/player/", false));
    for (const char* bad : {"/m;/etc", "/m\nCredits=1", "/m\r\n[controls]", "/m\tx", "/m\x7f"})
        EXPECT_FALSE(FitsSetting(bad, true)) << bad;
    EXPECT_FALSE(FitsSetting("/p\nCredits=1/", false));

    kj::test::TempTree tree;
    // A ';' from user-dirs.dirs and a newline or ';' in $XDG_MUSIC_DIR are each passed over,
    // leaving home/Music.
    tree.file("config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/a;b\"\n");
    XdgEnvironment env{"/home/a", "", tree.path("config"), "/tunes\nCredits=1"};
    EXPECT_EQ(MusicFolder(env), "/home/a/Music");
    env.musicDir = "/tunes;/etc";
    EXPECT_EQ(MusicFolder(env), "/home/a/Music");
}

TEST(UserFolder, MusicFolderOfUserDirsAsXdgUserDirWritesIt) {
    const fs::path home = "/home/a";
    // A leading $HOME in the quoted value becomes the home path, and a quoted absolute path is
    // taken as it is.
    EXPECT_EQ(MusicDirOfUserDirs("# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                 "XDG_MUSIC_DIR=\"$HOME/Musik\"\n",
                                 home),
              "/home/a/Musik");
    EXPECT_EQ(MusicDirOfUserDirs("XDG_MUSIC_DIR=\"/srv/music\"", home), "/srv/music");
    EXPECT_EQ(MusicDirOfUserDirs("XDG_MUSIC_DIR=\"$HOME\"\n", home), "/home/a");
    // An empty text, a relative path, an unclosed quote, a commented line and other keys all give
    // an empty path.
    for (const char* none : {"", "XDG_MUSIC_DIR=\"relative\"\n", "XDG_MUSIC_DIR=\"$HOME/open\n",
                             "#XDG_MUSIC_DIR=\"$HOME/x\"\n", "XDG_VIDEOS_DIR=\"$HOME/V\"\n"})
        EXPECT_EQ(MusicDirOfUserDirs(none, home), fs::path()) << none;

    // Read from the config folder; $XDG_MUSIC_DIR wins over it.
    kj::test::TempTree tree;
    tree.file("config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Lieder\"\n");
    XdgEnvironment env{"/home/a", "", tree.path("config"), ""};
    EXPECT_EQ(MusicFolder(env), "/home/a/Lieder");
    env.musicDir = "/tunes";
    EXPECT_EQ(MusicFolder(env), "/tunes");
}

TEST(UserFolder, SampleSettingsGetTheirFolders) {
    // Every @WinampPath@ and @Dirs@ is replaced, comments included, and inserted text is not
    // searched again, so the @Dirs@ inside the music folder stays.
    EXPECT_EQ(FillSample("WinampPath=@WinampPath@\nDirs=@Dirs@\n; @Dirs@ again\n", "/u/player/",
                         "/m/@Dirs@/"),
              "WinampPath=/u/player/\nDirs=/m/@Dirs@/\n; /m/@Dirs@/ again\n");
}

// An installed tree as the package lays it out.
struct Installed : ::testing::Test {
    // The marker is at root, the program folder is root/jukebox and the player is in root/player,
    // beside the program folder.
    kj::test::TempTree tree;
    fs::path program = tree.path("root/jukebox");
    fs::path user = tree.path("home/.local/share/kestrivane-jukebox");
    fs::path music = tree.path("music");
    void SetUp() override {
        tree.file("root/system-install", "");
        tree.file("root/jukebox/kestrivane-jukebox", "program");
        tree.file("root/jukebox/jukebox.ini.sample", "WinampPath=@WinampPath@\nDirs=@Dirs@\n");
        tree.file("root/jukebox/background.jpg", "jpeg");
        tree.file("root/jukebox/bubble.BMP", "bmp");
        tree.file("root/jukebox/fonts.conf", "<fontconfig/>");
        tree.file("root/player/winamp.exe", "player");
    }
};

TEST_F(Installed, FirstStartMakesTheUserFolderFromTheDefaults) {
    std::string error;
    // The settings get WinampPath as the user's player folder with a trailing slash and Dirs as
    // the music folder plus a slash. The images are copied but fonts.conf and the program are not,
    // and winamp.exe becomes a link to the installed player.
    ASSERT_TRUE(MakeUserFolder(program, user, music, &error)) << error;
    EXPECT_EQ(ReadWholeFile(user / "jukebox.ini"),
              "WinampPath=" + (user / "player/").string() + "\nDirs=" + music.string() + "/\n");
    EXPECT_EQ(ReadWholeFile(user / "rndbuffer.m3u"), "");
    EXPECT_TRUE(fs::is_directory(user / "Albums"));
    EXPECT_EQ(ReadWholeFile(user / "background.jpg"), "jpeg");
    EXPECT_EQ(ReadWholeFile(user / "bubble.BMP"), "bmp");
    EXPECT_FALSE(fs::exists(user / "fonts.conf"));
    EXPECT_FALSE(fs::exists(user / "kestrivane-jukebox"));
    EXPECT_EQ(ReadWholeFile(user / "player/winamp.ini"), "[Winamp]\n");
    EXPECT_EQ(ReadWholeFile(user / "player/winamp.m3u"), "");
    EXPECT_EQ(fs::read_symlink(user / "player/winamp.exe"), tree.path("root/player/winamp.exe"));
    EXPECT_EQ(ReadWholeFile(user / "player/winamp.exe"), "player");
}

TEST_F(Installed, LaterStartsKeepTheUsersFilesAndFollowTheInstall) {
    std::string error;
    ASSERT_TRUE(MakeUserFolder(program, user, music, &error)) << error;
    const std::pair<const char*, const char*> edits[] = {{"jukebox.ini", "[mine]\n"},
                                                         {"rndbuffer.m3u", "3\n"},
                                                         {"background.jpg", "my theme"},
                                                         {"player/winamp.ini", "extlist=MP3\n"},
                                                         {"player/winamp.m3u", "#EXTM3U\n"}};
    for (const auto& [name, text] : edits)
        tree.file(fs::relative(user / name, tree.root()).string(), text);
    fs::remove(user / "bubble.BMP");
    // The install moved: the link follows it.
    fs::rename(tree.path("root"), tree.path("moved"));
    program = tree.path("moved/jukebox");

    // The edited files keep their text, the deleted bubble.BMP comes back, and the link now points
    // into the moved install.
    ASSERT_TRUE(MakeUserFolder(program, user, music, &error)) << error;
    for (const auto& [name, text] : edits)
        EXPECT_EQ(ReadWholeFile(user / name), text) << name;
    EXPECT_EQ(ReadWholeFile(user / "bubble.BMP"), "bmp");
    EXPECT_EQ(fs::read_symlink(user / "player/winamp.exe"), tree.path("moved/player/winamp.exe"));

    // A player program of the user's own stays.
    fs::remove(user / "player/winamp.exe");
    tree.file(fs::relative(user / "player/winamp.exe", tree.root()).string(), "own player");
    ASSERT_TRUE(MakeUserFolder(program, user, music, &error)) << error;
    EXPECT_EQ(ReadWholeFile(user / "player/winamp.exe"), "own player");
}

TEST_F(Installed, ANewSettingsFileIsNeverWrittenWithLinesItsFoldersWouldAdd) {
    for (const fs::path bad : {tree.path("a;b"), tree.path("m\nCredits=1\n[controls]\ncoin=32")}) {
        std::string error;
        // Each refusal names XDG_MUSIC_DIR and leaves no settings file, so a bad folder never
        // reaches jukebox.ini.
        EXPECT_FALSE(MakeUserFolder(program, user, bad, &error)) << bad;
        EXPECT_NE(error.find("XDG_MUSIC_DIR"), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(user / "jukebox.ini"));
    }
    // A folder whose name breaks the WinampPath line.
    std::string error;
    const fs::path odd = tree.path("data\nCredits=1/kestrivane-jukebox");
    EXPECT_FALSE(MakeUserFolder(program, odd, music, &error));
    EXPECT_FALSE(fs::exists(odd / "jukebox.ini"));

    // Settings the user has already are kept and not refused.
    ASSERT_TRUE(MakeUserFolder(program, user, music, &error)) << error;
    // With jukebox.ini already present the music folder is not checked, so a folder that would be
    // refused for a new file passes.
    EXPECT_TRUE(MakeUserFolder(program, user, tree.path("a;b"), &error)) << error;
}

// The folder the player is started from must be the user's alone, as the runtime folder is.
TEST_F(Installed, TheFolderAndItsPlayerFolderAreTheUsersAlone) {
    const mode_t old = ::umask(002); // a user-private-group umask makes folders group-writable
    std::string error;
    const bool made = MakeUserFolder(program, user, music, &error);
    ::umask(old);
    ASSERT_TRUE(made) << error;
    for (const fs::path& folder : {user, user / "player"}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        // Even under umask 002 both folders end up 0700, so their mode is set outright rather than
        // left to the umask.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
    }

    for (const fs::path& folder : {user, user / "player"}) {
        // Any group-writable or other-writable mode is refused, and the message gives the chmod
        // command for that folder.
        for (const mode_t mode : {0777, 0775, 0757}) {
            ::chmod(folder.c_str(), mode);
            EXPECT_FALSE(MakeUserFolder(program, user, music, &error)) << folder << mode;
            EXPECT_NE(error.find("chmod go-w '" + folder.string() + "'"), std::string::npos)
                << error;
        }
        ::chmod(folder.c_str(), 0755); // readable by others is fine
        EXPECT_TRUE(MakeUserFolder(program, user, music, &error)) << error;
        // Only root can hand the folder to another uid; the owner check then refuses it, and
        // ownership is handed back afterwards.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
            EXPECT_FALSE(MakeUserFolder(program, user, music, &error)) << folder;
            EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
            ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
        }
    }
    // A planted player folder is refused before anything is linked or written in it.
    fs::remove_all(user);
    fs::create_directories(user / "player");
    ::chmod((user / "player").c_str(), 0777);
    // symlink_status reports even a dangling link, so this shows that nothing was linked inside
    // the planted folder.
    EXPECT_FALSE(MakeUserFolder(program, user, music, &error));
    EXPECT_FALSE(fs::exists(fs::symlink_status(user / "player/winamp.exe")));
}

TEST_F(Installed, AFolderThatCannotBeMadeSaysWhy) {
    tree.file("home/.local/share/kestrivane-jukebox", "a file in the way");
    std::string error;
    // A file standing where the folder should be makes the call fail, and the message names that
    // path.
    EXPECT_FALSE(MakeUserFolder(program, user, music, &error));
    EXPECT_NE(error.find(user.string()), std::string::npos) << error;

    fs::remove(user);
    fs::remove(program / "jukebox.ini.sample");
    // Without the sample, a new folder cannot be filled, and the error names the missing file.
    EXPECT_FALSE(MakeUserFolder(program, user, music, &error));
    EXPECT_NE(error.find("jukebox.ini.sample"), std::string::npos) << error;
}

} // namespace
