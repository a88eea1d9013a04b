// Atomic file output: a regular file is replaced whole, anything else is never replaced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "raster/atomic_file.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

TEST(AtomicFile, ReplacesARegularFileAndLeavesNoTemporaryFile) {
    ScratchFolder folder;
    const std::string path = folder.file("out.txt");
    // The old text is longer than the new, so a write over it without truncation would leave a
    // tail that the comparison catches.
    std::ofstream(path) << "old contents that are longer";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, "new", error)) << error;
    EXPECT_EQ(readFile(path), "new");
    // A temporary file left beside the target would show up as a second entry.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.txt"});
}

TEST(AtomicFile, WritesThroughASymbolicLinkAndKeepsTheLink) {
    ScratchFolder folder;
    const std::string target = folder.file("target.txt");
    const std::string link = folder.file("link.txt");
    std::ofstream(target) << "old";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    std::string error;
    ASSERT_TRUE(writeFileAtomically(link, "new", error)) << error;
    struct stat info {};
    // lstat reports on the link itself, where stat would follow it and describe the target.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(readFile(target), "new");
}

TEST(AtomicFile, WritesIntoAPipeInsteadOfReplacingIt) {
    // Stands for /dev/null and the like: renaming a file over such a name would replace the
    // device for every other program on the machine.
    ScratchFolder folder;
    const std::string fifo = folder.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Without O_NONBLOCK this open would wait for a writer, and a writer's blocking open would
    // wait for a reader. With the read end held open first, one thread can play both parts: the
    // short text waits in the pipe's buffer until the read below.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string error;
    ASSERT_TRUE(writeFileAtomically(fifo, "through the pipe", error)) << error;
    char buffer[64] = {};
    const ssize_t n = read(reader, buffer, sizeof buffer);
    close(reader);
    // A failed read gives -1, which cast to size_t would be a huge length; it becomes an empty
    // string and fails the comparison instead.
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "through the pipe");
    struct stat info {};
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"pipe"});
}

TEST(AtomicFile, RefusesADirectoryAndNamesIt) {
    ScratchFolder folder;
    std::string error;
    EXPECT_FALSE(writeFileAtomically(folder.path(), "x", error));
    EXPECT_EQ(error, folder.path() + ": Is a directory");
}
