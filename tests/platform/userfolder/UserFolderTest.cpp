#include "platform/userfolder/UserFolder.h"

#include "platform/files/WholeFile.h"
#include "platform/userfolder/FirstStart.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace kj::userfolder;
using kj::files::ReadWholeFile;

TEST(UserFolder, SystemInstallIsMarkedInTheInstallRoot) {
    kj::test::TempTree tree;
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

TEST(UserFolder, MusicFolderOfUserDirsAsXdgUserDirWritesIt) {
    const fs::path home = "/home/a";
    EXPECT_EQ(MusicDirOfUserDirs("# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                 "XDG_MUSIC_DIR=\"$HOME/Musik\"\n",
                                 home),
              "/home/a/Musik");
    EXPECT_EQ(MusicDirOfUserDirs("XDG_MUSIC_DIR=\"/srv/music\"", home), "/srv/music");
    EXPECT_EQ(MusicDirOfUserDirs("XDG_MUSIC_DIR=\"$HOME\"\n", home), "/home/a");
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
    EXPECT_EQ(FillSample("WinampPath=@WinampPath@\nDirs=@Dirs@\n; @Dirs@ again\n", "/u/player/",
                         "/m/@Dirs@/"),
              "WinampPath=/u/player/\nDirs=/m/@Dirs@/\n; /m/@Dirs@/ again\n");
}

// An installed tree as the package lays it out.
struct Installed : ::testing::Test {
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

TEST_F(Installed, AFolderThatCannotBeMadeSaysWhy) {
    tree.file("home/.local/share/kestrivane-jukebox", "a file in the way");
    std::string error;
    EXPECT_FALSE(MakeUserFolder(program, user, music, &error));
    EXPECT_NE(error.find(user.string()), std::string::npos) << error;

    fs::remove(user);
    fs::remove(program / "jukebox.ini.sample");
    EXPECT_FALSE(MakeUserFolder(program, user, music, &error));
    EXPECT_NE(error.find("jukebox.ini.sample"), std::string::npos) << error;
}

} // namespace
