#include "platform/files/WholeFile.h"

#include "tests/support/TempTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using kj::files::ReadWholeFile;
using kj::files::WriteFileAtomically;

std::size_t EntriesIn(const std::filesystem::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

TEST(WholeFile, ReplacesContentsKeepsModeAndLeavesNoTemporary) {
    kj::test::TempTree tree;
    const std::string file = tree.file("state.ini", "old\r\nlines");
    ::chmod(file.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(file, std::string("new\0bytes", 9), &error)) << error;
    EXPECT_EQ(ReadWholeFile(file), std::string("new\0bytes", 9));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(EntriesIn(tree.root()), 1u);
}

TEST(WholeFile, FailedWriteKeepsTheOldFileAndSaysWhy) {
    kj::test::TempTree tree;
    const std::string file = tree.file("locked/state.ini", "kept");
    ::chmod(tree.path("locked").c_str(), 0555);
    // As root the folder's mode would not stop the write: try as an ordinary user.
    EXPECT_TRUE(kj::test::RunUnprivileged([&] {
        std::string error;
        return !WriteFileAtomically(file, "lost", &error) &&
               error.find("cannot create a temporary file") != std::string::npos;
    }));
    EXPECT_EQ(ReadWholeFile(file), "kept");
    EXPECT_EQ(EntriesIn(tree.path("locked")), 1u);
}

// A writer killed between naming its new file and renaming it leaves ".<name>.new"; the next
// write takes its place, so such files never pile up, and the file itself is never torn.
TEST(WholeFile, ALeftoverOfAKilledWriterIsReplacedByTheNextWrite) {
    kj::test::TempTree tree;
    const std::string file = tree.file("state.ini", "old");
    tree.file(".state.ini.new", "complete but never renamed");
    ASSERT_TRUE(WriteFileAtomically(file, "new"));
    EXPECT_EQ(ReadWholeFile(file), "new");
    EXPECT_EQ(EntriesIn(tree.root()), 1u);
}

TEST(WholeFile, MissingFileReadsAsNothing) {
    kj::test::TempTree tree;
    EXPECT_FALSE(ReadWholeFile(tree.path("absent")));
    EXPECT_FALSE(WriteFileAtomically(tree.path("no/such/folder/file"), "x"));
}

} // namespace

// State files are read whole only when they are regular files of a bounded size: a FIFO put in
// their place must not hold the start up, nor a device feed it without end.
TEST(SmallFile, ReadsOnlyBoundedRegularFiles) {
    using Status = kj::files::SmallFile::Status;
    kj::test::TempTree tree;
    const std::string fifo = tree.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", tree.path("zero"));
    std::filesystem::create_symlink(fifo, tree.path("to-fifo"));
    struct Case {
        std::string path;
        Status status;
        std::string bytes;
    };
    const Case cases[] = {
        {tree.file("small", std::string("7\0\n", 3)), Status::Read, std::string("7\0\n", 3)},
        {tree.file("empty", ""), Status::Read, ""},
        {tree.file("at-bound", std::string(16, 'x')), Status::Read, std::string(16, 'x')},
        {tree.file("over-bound", std::string(17, 'x')), Status::TooBig, ""},
        {tree.path("absent"), Status::Missing, ""},
        {fifo, Status::NotRegular, ""},
        {tree.path("to-fifo"), Status::NotRegular, ""},
        {tree.path("zero"), Status::NotRegular, ""},
        {tree.folder("folder"), Status::NotRegular, ""},
    };
    for (const Case& c : cases) {
        const kj::files::SmallFile read = kj::files::ReadSmallFile(c.path, 16);
        EXPECT_EQ(read.status, c.status) << c.path;
        EXPECT_EQ(read.bytes, c.bytes) << c.path;
    }
    const std::string locked = tree.file("locked", "1");
    ::chmod(locked.c_str(), 0);
    EXPECT_TRUE(kj::test::RunUnprivileged(
        [&] { return kj::files::ReadSmallFile(locked, 16).status == Status::Unreadable; }));
}
