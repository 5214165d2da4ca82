// A full disk under the jukebox's shutdown: the program folder lives on a small tmpfs (mounted in
// a mount namespace of this test process) filled up to the last byte. The saves fail, the old
// files stay whole, no temporary file is left, the failure is said, and the program still ends.
#include "tests/support/JukeboxRig.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kj::test;
using namespace std::chrono_literals;

namespace {

bool WriteText(const char* file, const std::string& text) {
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// Mounts a tmpfs of `bytes` on `folder`, seen by this process and its children only. Root makes
// a mount namespace; anyone else makes a user namespace in which they are root. Empty when
// mounted, else why not.
std::string MountSmallDisk(const std::string& folder, std::size_t bytes) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    } else if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
               !WriteText("/proc/self/setgroups", "deny") ||
               !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
               !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        return std::string("a user namespace: ") + std::strerror(errno);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("making / private: ") + std::strerror(errno);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("kj-full-disk", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
        0)
        return std::string("mount tmpfs: ") + std::strerror(errno);
    return {};
}

// Fills the file system of `folder` until nothing more fits.
void FillUp(const std::string& folder) {
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

TEST(FullDisk, ShutdownKeepsTheOldFilesWholeSaysSoAndEnds) {
    JukeboxRig rig;
    rig.songs(5, rig.music);
    const auto keys = UserKeys(rig.player, rig.music + "/");
    const std::string oldIni = UserIni(keys, "VolumeState=100\r\nLastSong=\r\nVisNum=2\r\n");
    const std::string oldPool = "\"3\"\r\n\"1\"\r\n";

    // The program, its settings and its pool, and only a little room besides.
    const std::size_t room = fs::file_size(KJ_JUKEBOX_EXE) + 256 * 1024;
    if (const std::string why = MountSmallDisk(rig.program, room); !why.empty())
        GTEST_SKIP() << "no small disk can be mounted here: " << why;
    struct Unmount {
        std::string folder;
        ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
    } unmount{rig.program};
    rig.install(oldIni);
    Spill(rig.file("rndbuffer.m3u"), oldPool);
    FillUp(rig.program);
    ASSERT_EQ(Slurp(rig.file("jukebox.ini")), oldIni);

    rig.start();
    ASSERT_TRUE(rig.waitPlaying(20s)) << "the boot reads the settings as ever";
    ::usleep(300000);
    ::kill(rig.pid(), SIGTERM);
    EXPECT_EQ(rig.waitExit(30s), 0) << "the program ends, no hang, no crash";

    EXPECT_EQ(Slurp(rig.file("jukebox.ini")), oldIni);
    EXPECT_EQ(Slurp(rig.file("rndbuffer.m3u")), oldPool);
    EXPECT_TRUE(HiddenFiles(rig.program).empty()) << HiddenFiles(rig.program)[0];
    const std::string log = rig.log();
    EXPECT_NE(log.find("could not save " + rig.file("jukebox.ini")), std::string::npos) << log;
    EXPECT_NE(log.find("could not save " + rig.file("rndbuffer.m3u")), std::string::npos) << log;
}

} // namespace
