// The real programs write only where they should: the jukebox, copied into a program folder of
// its own, boots against a real player folder, takes a few messages and shuts down under
// `strace -ff`; every path either program creates, opens for writing, renames, links, removes or
// binds lies under the program folder, the player folder or the runtime folder.
#include "tests/support/PlayerProcess.h"
#include "tests/support/TestMedia.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kj;
using namespace kj::test;

namespace {

// Paths outside the three folders that a run may write, each for a reason of its own.
const std::map<std::string, std::string> kOutsideAllowed = {
    {"/dev/null", "the detached player's standard streams"},
};

struct Access {
    std::string call, path, line;
};

// The calls of one `strace -y` output file that write at a path, the path made absolute.
std::vector<Access> Writes(const fs::path& traceFile, const std::string& cwd) {
    static const std::regex call(R"(^(\w+)\((.*)\)\s+= (-?\d+|\?).*$)");
    static const std::regex quoted(R"re((?:(\d+)<([^>]*)>, |AT_FDCWD, )?"((?:[^"\\]|\\.)*)")re");
    std::vector<Access> out;
    std::ifstream in(traceFile);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, call))
            continue;
        const std::string name = m[1], args = m[2];
        const bool open = name == "open" || name == "openat" || name == "openat2";
        if (open && !std::regex_search(args, std::regex("O_WRONLY|O_RDWR|O_CREAT|O_TRUNC")))
            continue;
        if (name == "chdir" || name == "fchdir" || name == "chroot") {
            out.push_back({name, "(changes the folder relative paths start from)", line});
            continue;
        }
        // Every path argument: both of a rename, the new one of a link or a symlink.
        std::vector<std::string> paths;
        for (auto it = std::sregex_iterator(args.begin(), args.end(), quoted);
             it != std::sregex_iterator(); ++it) {
            const std::string dir = (*it)[2], path = (*it)[3];
            if (path.starts_with("/"))
                paths.push_back(path);
            else
                paths.push_back((dir.empty() ? cwd : dir) + "/" + path);
        }
        if (name == "symlink" || name == "symlinkat")
            paths.erase(paths.begin()); // the link's target is only text
        if ((name == "link" || name == "linkat") && !paths.empty())
            paths.erase(paths.begin()); // the existing file only gains a name (an unnamed one, too)
        if (name == "bind") {
            static const std::regex sun(R"re(sun_path="([^"]*)")re");
            std::smatch s;
            if (std::regex_search(args, s, sun))
                paths = {s[1]};
        }
        for (const auto& p : paths)
            out.push_back({name, fs::path(p).lexically_normal().string(), line});
    }
    return out;
}

bool Under(const std::string& path, const std::string& root) {
    return path == root || path.starts_with(root + "/");
}

// The sanitized build's report folders (log_path of ASAN_OPTIONS and UBSAN_OPTIONS): the
// sanitizer runtime makes them, and their parents, at every start.
std::vector<std::string> SanitizerFolders() {
    std::vector<std::string> folders;
    for (const char* variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const std::string options = std::getenv(variable) ? std::getenv(variable) : "";
        const auto at = options.find("log_path=");
        if (at == std::string::npos)
            continue;
        const std::string path = options.substr(at + 9, options.find(':', at) - at - 9);
        folders.push_back(fs::path(path).parent_path().lexically_normal().string());
    }
    return folders;
}

bool SanitizerWrite(const Access& a) {
    for (const std::string& folder : SanitizerFolders())
        if (Under(a.path, folder) || (a.call.starts_with("mkdir") && Under(folder, a.path)))
            return true;
    return false;
}

void Copy(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Ends, whatever way the test leaves, both programs' copies and the tracer: the player lives in
// a session of its own and outlives a jukebox that fails to close it.
struct EndsTheRun {
    std::vector<std::string> programs;
    pid_t tracer = -1;
    ~EndsTheRun() {
        for (const std::string& exe : programs)
            EndRunsOf(exe);
        if (tracer > 0 && PlayerProcess::waitExit(tracer, 0) == -1) {
            ::kill(-tracer, SIGKILL);
            PlayerProcess::waitExit(tracer, 5000);
        }
    }
};

} // namespace

TEST(WriteRoots, ABootMessagesAndShutdownWriteOnlyUnderTheProgramPlayerAndRuntimeFolders) {
    ASSERT_EQ(std::system("strace -V >/dev/null 2>&1"), 0)
        << "strace is missing (scripts/setup.sh installs it)";
    const Media& media = TestMedia();
    char tmpl[] = "/tmp/kj-writes-XXXXXX";
    const std::string root = fs::canonical(::mkdtemp(tmpl)).string();
    const std::string program = root + "/program", player = root + "/player",
                      runtime = root + "/run", music = root + "/music", traces = root + "/trace";
    for (const auto& d : {program, player, runtime, music, traces, root + "/home", root + "/config",
                          root + "/cache", root + "/data", root + "/state"})
        fs::create_directories(d);
    ::chmod(runtime.c_str(), 0700);
    Copy(KJ_JUKEBOX_EXE, program + "/kestrivane-jukebox");
    Copy(KJ_WINAMP_EXE, player + "/winamp.exe");
    Copy(KJ_SOURCE_FONTS, program + "/fonts.conf");
    for (const auto& picture : fs::directory_iterator(KJ_THEME_DIR))
        Copy(picture.path(), program + "/" + picture.path().filename().string());
    fs::create_directory(program + "/Albums");
    Copy(media.tone, music + "/tone.mp3");
    Copy(media.ogg, music + "/two.ogg");
    std::ofstream(program + "/jukebox.ini")
        << "[Kestrivane]\nWinampPath=" << player << "/\nDirs=" << music << "/\nSuperRandom=1\n";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    EndsTheRun ends{{program + "/kestrivane-jukebox", player + "/winamp.exe"}};
    const pid_t strace = ::fork();
    if (strace == 0) {
        ::setpgid(0, 0);
        if (::chdir(program.c_str()) != 0)
            ::_exit(126);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("HOME", (root + "/home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
        // The leak check cannot run under ptrace; the sanitized suite checks leaks elsewhere.
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", ((asan ? std::string(asan) + ":" : "") + "detect_leaks=0").c_str(),
                 1);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        const std::string out = traces + "/t";
        ::execlp("strace", "strace", "-ff", "-qq", "-y", "-s", "4096", "-o", out.c_str(), "-e",
                 "trace=open,openat,openat2,creat,mkdir,mkdirat,mknod,mknodat,rename,renameat,"
                 "renameat2,link,linkat,symlink,symlinkat,unlink,unlinkat,rmdir,truncate,chmod,"
                 "fchmodat,chown,fchownat,lchown,utimensat,bind,chdir,fchdir,chroot",
                 "--", "./kestrivane-jukebox", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(strace, 0);
    ends.tracer = strace;

    // The boot has handed the songs over and started a random one: the title names it.
    win::HWND hwnd = 0;
    const bool booted = WaitUntil(
        [&] {
            hwnd = hwnd ? hwnd : win::FindWindowA("Winamp v1.x");
            return hwnd && win::SendMessageA(hwnd, win::WM_USER, 0, 104) == 1;
        },
        30000);
    EXPECT_TRUE(booted);
    if (booted) {
        win::SendMessageA(hwnd, win::WM_COMMAND, 40048, 0); // next
        win::SendMessageA(hwnd, win::WM_USER, 100, 122);    // volume
        win::SendMessageA(hwnd, win::WM_USER, 0, 120);      // write the playlist
    }

    // The close of a stop signal: the jukebox saves its state and closes the player.
    pid_t jukebox = -1;
    std::ifstream(fs::path("/proc") / std::to_string(strace) / "task" / std::to_string(strace) /
                  "children") >>
        jukebox;
    ASSERT_GT(jukebox, 0);
    ::kill(jukebox, SIGTERM);
    const int status = PlayerProcess::waitExit(strace, 30000);
    if (status == -1) {
        ::kill(-strace, SIGKILL);
        PlayerProcess::waitExit(strace, 5000);
    }
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(program + "/rndbuffer.m3u"));
    EXPECT_TRUE(fs::exists(player + "/winamp.m3u"));
    EXPECT_EQ(win::FindWindowA("Winamp v1.x"), 0u) << "the player still runs";

    std::size_t writes = 0, threads = 0;
    std::set<std::string> written;
    for (const auto& file : fs::directory_iterator(traces)) {
        ++threads;
        for (const Access& a : Writes(file.path(), program)) {
            ++writes;
            written.insert(a.path);
            const bool inside = Under(a.path, program) || Under(a.path, player) ||
                                Under(a.path, runtime) || kOutsideAllowed.count(a.path) ||
                                SanitizerWrite(a);
            EXPECT_TRUE(inside) << a.call << " " << a.path << "\n  " << a.line;
        }
    }
    // Both programs were traced: each wrote its own files.
    for (const std::string& file : {program + "/jukebox.ini", program + "/rndbuffer.m3u",
                                    player + "/winamp.m3u", player + "/winamp.ini"})
        EXPECT_TRUE(written.count(file)) << file << " was not seen written";
    std::printf("%zu writing calls in %zu threads\n", writes, threads);
    std::error_code ec;
    if (!HasFailure())
        fs::remove_all(root, ec);
    else
        std::printf("kept for a look: %s\n", root.c_str());
}
