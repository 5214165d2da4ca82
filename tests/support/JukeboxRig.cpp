/*
 * Builds a throwaway file tree under /tmp where the real jukebox is installed, given an ini and
 * songs, started as a child process and torn down again. The constructor makes the program,
 * player, music and runtime folders and points the environment at them. install and usePlayer fill
 * those folders, songs hard-links one shared MP3 into a folder, and start forks the jukebox with
 * its standard error going to a log file. waitExit records the exit status once in status_, and
 * the destructor and killPlayers read that record to decide what still runs and which leftover
 * children may be reaped. UserKeys and UserIni produce the CR LF text of a hand-written
 * jukebox.ini.
 */
#include "tests/support/JukeboxRig.h"

#include "tests/support/PlayerProcess.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kj::test {

// The function-local static runs the lambda once per process; across processes an exclusive flock
// on a .lock file orders the work, so only the first holder runs the encoders and later ones find
// long.mp3 already there.
const std::string& LongSong() {
    static const std::string path = [] {
        const char* build = std::getenv("KJ_BUILD_DIR");
        // KJ_BUILD_DIR picks the shared folder; without it the folder sits beside the running test
        // executable, found through /proc/self/exe.
        const fs::path folder =
            fs::path(build ? build : fs::read_symlink("/proc/self/exe").parent_path().string()) /
            "test-media-faults";
        fs::create_directories(folder);
        // The lock is held from here until the close below, which releases the flock.
        const int lock = ::open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ::flock(lock, LOCK_EX);
        const fs::path song = folder / "long.mp3";
        if (!fs::exists(song)) {
            const std::string wav = (folder / "long.wav").string();
            // Encoding into long.tmp.mp3 and renaming it last means an interrupted run never
            // leaves a partial long.mp3 that the exists check would accept.
            const std::string tmp = (folder / "long.tmp.mp3").string();
            const std::string make =
                "ffmpeg -nostdin -y -loglevel error -f lavfi -i sine=frequency=440:duration=30 "
                "-ac 2 '" +
                wav + "' && lame --quiet -b 64 --tt Tone --ta Ann '" + wav + "' '" + tmp +
                "' && mv '" + tmp + "' '" + song.string() + "'";
            // Any failing step of the && chain aborts the whole test process, since there is then
            // no song to return.
            if (std::system(make.c_str()) != 0)
                std::abort();
        }
        ::close(lock);
        return song.string();
    }();
    return path;
}

JukeboxRig::JukeboxRig() {
    // mkdtemp rewrites the XXXXXX in place, so the template has to be a writable array, not a
    // string literal.
    char tmpl[] = "/tmp/kj-faults-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    program = root_ + "/program";
    player = root_ + "/player";
    music = root_ + "/music";
    runtime_ = root_ + "/run";
    for (const std::string& folder : {program, player, music, runtime_})
        fs::create_directory(folder);
    ::chmod(runtime_.c_str(), 0700);
    ::chmod(root_.c_str(), 0755); // traversable by an unprivileged jukebox
    // The binary named by KJ_WINAMP_EXE becomes the default winamp.exe; usePlayer can overwrite it
    // later.
    fs::copy_file(KJ_WINAMP_EXE, player + "/winamp.exe");
    Spill(player + "/winamp.ini", "[Winamp]\nextlist=MP3\n");
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // A player whose jukebox is killed comes to us, so that it can be collected.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

// Order matters: the jukebox is killed and reaped first, so that killPlayers finds status_ set and
// may reap every adopted child too; then permissions are widened so remove_all can enter folders a
// test made unreadable.
JukeboxRig::~JukeboxRig() {
    // A zero timeout only polls; -1 means the jukebox is still running and has to be killed.
    if (pid_ > 0 && waitExit(std::chrono::milliseconds(0)) == -1) {
        ::kill(pid_, SIGKILL);
        waitExit(std::chrono::seconds(5));
    }
    killPlayers();
    std::error_code ec;
    // The error_code overloads keep teardown from throwing; each directory goes back to 0755
    // before removal, and symlinks are skipped so nothing outside root_ is touched.
    for (auto it = fs::recursive_directory_iterator(
             root_, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            ::chmod(it->path().c_str(), 0755);
    fs::remove_all(root_, ec);
}

void JukeboxRig::usePlayer(const std::string& exe) const {
    // overwrite_existing is required because the constructor already placed a winamp.exe here.
    fs::copy_file(exe, player + "/winamp.exe", fs::copy_options::overwrite_existing);
}

void JukeboxRig::install(const std::string& ini) const {
    // Overwriting lets a test call install again with a different ini in the same rig.
    fs::copy_file(KJ_JUKEBOX_EXE, program + "/kestrivane-jukebox",
                  fs::copy_options::overwrite_existing);
    Spill(program + "/jukebox.ini", ini);
}

std::vector<std::string> JukeboxRig::songs(int count, const std::string& folder) const {
    // One copy beside the folders (the build folder may be on another file system), linked.
    const std::string song = root_ + "/long.mp3";
    // The copy is made on the first call only; later calls link to the same file.
    if (!fs::exists(song))
        fs::copy_file(LongSong(), song);
    fs::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        // For count 3 this gives s0.mp3, s1.mp3 and s2.mp3; a count of zero or less returns an
        // empty list, though the folder is still created.
        paths.push_back(folder + "/s" + std::to_string(i) + ".mp3");
        // Every song shares one inode with root_/long.mp3; create_hard_link throws when folder is
        // on another file system than root_.
        fs::create_hard_link(song, paths.back());
    }
    return paths;
}

constexpr uid_t kNobody = 65534;

// Only the flag and ownership change here; the effect comes with the next start. The music folder
// keeps its owner, and files written into the other folders after this call keep the test
// process's owner. lchown re-owns symlinks themselves rather than their targets.
void JukeboxRig::runAsNobody() {
    nobody_ = true;
    for (const std::string& folder : {program, player, runtime_}) {
        ::chown(folder.c_str(), kNobody, kNobody);
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            ::lchown(entry.path().c_str(), kNobody, kNobody);
    }
}

// The child drops its group before its user, since after setuid it could no longer change the
// group; exit code 2 for a failed switch reads as false, the same as a failed check.
bool AsNobody(const std::function<bool()>& check) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The strings are built before fork, so the child does only system calls between fork and exec.
pid_t JukeboxRig::start() {
    const std::string exe = program + "/kestrivane-jukebox";
    const std::string logFile = root_ + "/jukebox.log";
    const std::string folder = program;
    const bool nobody = nobody_;
    // Resetting status_ makes waitExit wait for this new process instead of returning the previous
    // run's status.
    status_ = -1;
    pid_ = ::fork();
    if (pid_ == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        // Opened for appending, so the output of repeated starts collects in one jukebox.log.
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(log, 2);
        // The distinct exit codes tell which step failed: 126 the chdir, 125 dropping privileges,
        // 127 the exec.
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        // setgroups(0) clears the supplementary groups inherited from the test process before the
        // group and user change.
        if (nobody &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(125);
        ::execl(exe.c_str(), "kestrivane-jukebox", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid_;
}

// Once a status is recorded, later calls return it at once without waitpid, because the pid has
// already been reaped. An exit passes its code through; a signal becomes 128 + signal, so SIGKILL
// (9) gives 137. A timeout leaves -1.
int JukeboxRig::waitExit(std::chrono::milliseconds timeout) {
    if (status_ != -1 || pid_ <= 0)
        return status_;
    WaitFor(
        [&] {
            int status = 0;
            // With WNOHANG, waitpid returns 0 while the jukebox still runs, so the poll keeps
            // going.
            if (::waitpid(pid_, &status, WNOHANG) != pid_)
                return false;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // A crash's own words are the clue; the folder holding them goes with the rig.
            if (WIFSIGNALED(status))
                std::fprintf(stderr, "the jukebox ended by signal %d; its log:\n%s\n",
                             WTERMSIG(status), log().c_str());
            return true;
        },
        timeout);
    return status_;
}

std::string JukeboxRig::log() const {
    return Slurp(root_ + "/jukebox.log");
}

std::vector<pid_t> JukeboxRig::players() const {
    return ProcessesOf(player + "/winamp.exe");
}

win::LRESULT JukeboxRig::user(win::WPARAM w, win::LPARAM l) const {
    return win::SendMessageA(window(), win::WM_USER, w, l);
}

win::LRESULT JukeboxRig::command(win::WPARAM id) const {
    return win::SendMessageA(window(), win::WM_COMMAND, id, 0);
}

bool JukeboxRig::waitPlaying(std::chrono::milliseconds timeout) const {
    // Polls until the player's window answers 1 to WM_USER with wParam 0 and lParam 104.
    return WaitFor([&] { return user(0, 104) == 1; }, timeout);
}

void JukeboxRig::killPlayers() {
    const std::vector<pid_t> killed = players();
    for (const pid_t p : killed) {
        ::kill(p, SIGKILL);
        ::kill(p, SIGCONT);
    }
    // Gives the kernel up to five seconds to make the killed processes disappear from the process
    // list.
    WaitFor([&] { return players().empty(); }, std::chrono::seconds(5));
    // Collect the adopted ones; a player still the jukebox's child goes with the jukebox. Once
    // the jukebox itself has been collected, every child left is an adopted player.
    for (const pid_t p : killed)
        ::waitpid(p, nullptr, WNOHANG);
    // While the jukebox is alive and unreaped (pid_ > 0, status_ == -1), a blanket waitpid(-1)
    // could collect the jukebox behind waitExit's back, so it runs only when no live jukebox
    // remains.
    if (pid_ <= 0 || status_ != -1)
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
}

// A missing or unreadable file yields an empty string, since nothing is copied from a stream that
// failed to open.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Spill(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the file is complete when
    // Spill returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> HiddenFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overload makes a missing folder give an empty list instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().filename().string().starts_with("."))
            names.push_back(entry.path().filename().string());
    return names;
}

} // namespace kj::test

namespace kj::test {

// Keys are grouped by section in this order, because UserIni writes a new section header each time
// the section changes.
std::vector<IniKey> UserKeys(const std::string& playerFolder, const std::string& dirs) {
    std::vector<IniKey> keys = {
        {"Kestrivane", "WinampPath", playerFolder + "/"},
        {"Kestrivane", "Dirs", dirs},
        {"Kestrivane", "SuperRandom", "1"},
    };
    const std::pair<const char*, const char*> controls[] = {
        {"uiup", "38"},       {"uidown", "40"},     {"uileft", "37"},     {"uiright", "39"},
        {"uinextpage", "34"}, {"uiprevpage", "33"}, {"enter/play", "13"}, {"escape/cancel", "27"},
        {"callbutton", "74"}, {"volup", "107"},     {"voldown", "109"},   {"nextsong", "78"},
        {"prevsong", "66"},   {"vistoggle", "86"},  {"pause", "80"},      {"shuffle", "83"},
        {"repeat", "82"},
    };
    for (const auto& [key, value] : controls)
        keys.push_back({"controls", key, value});
    keys.push_back({"Visualizations", "Number of Colors", "3"});
    keys.push_back({"Visualizations", "Speed", "2"});
    keys.push_back({"Visualizations", "Adjustment Buffer", "10"});
    const std::pair<const char*, const char*> looks[] = {
        {"cursor color", "3042024"},         {"lines color", "10379055"},
        {"songcard font", "Century Gothic"}, {"songcard color", "6240798"},
        {"nowplaying color", "6240798"},     {"nowplaying font", "Century Gothic"},
        {"status color", "4862496"},         {"status font", "MS Sans Serif"},
    };
    for (const auto& [key, value] : looks)
        keys.push_back({"colors and fonts", key, value});
    return keys;
}

// The state block is written when the section changes away from controls, so with these keys it
// lands between [controls] and [Visualizations]; if no section follows controls, stateLines never
// appears.
std::string UserIni(const std::vector<IniKey>& keys, const std::string& stateLines) {
    std::string text = "; Jukebox settings, written by hand\r\n\r\n";
    std::string section;
    for (const IniKey& k : keys) {
        if (k.section != section) {
            if (section == "controls") // the state sits between the sections, not at the end
                text += "[dont tamper with]\r\n" + stateLines + "\r\n";
            section = k.section;
            text += "[" + section + "]\r\n; " + section + " of this machine\r\n";
        }
        text += k.key + "=" + k.value + "\r\n";
        // A blank line follows the repeat key, which ends the controls block.
        if (k.key == "repeat")
            text += "\r\n";
    }
    return text;
}

} // namespace kj::test
