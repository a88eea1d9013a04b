// A data file cut short by another program while it is mapped: one line and exit status 2, the
// temporary outputs removed, instead of a bus error; other bus errors stay what they were.
#include "surface/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>

#include "raster/output_file_cleanup.h"
#include "surface/npy_file.h"
#include "tests/support/scratch_folder.h"

namespace {
std::string writeFile(const ScratchFolder& folder, const std::string& name, size_t bytes) {
    const std::string path = folder.file(name);
    std::ofstream(path, std::ios::binary) << std::string(bytes, '7');
    return path;
}

// Reads every byte of the mapping, as a reader would, after the file lost all but its first page.
void readAfterCut(const std::string& path, const std::string& temporary) {
    const int fd = open(path.c_str(), O_RDONLY);
    const MappedFile file(fd, 100, 3 * 65536, "'data.txt'");
    if (!file.mapped()) _exit(10);
    close(fd);
    rememberTemporary(temporary.c_str());
    if (truncate(path.c_str(), 4096) != 0) _exit(11);
    unsigned sum = 0;
    for (size_t i = 0; i < file.size(); i += 512) sum += file.data()[i];
    _exit(sum == 0 ? 12 : 13);  // never reached: the cut pages fault
}

TEST(MappedFile, ReadsTheFileFromAnyOffset) {
    ScratchFolder folder;
    const std::string path = folder.file("bytes");
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += static_cast<char>('a' + i % 26);
    std::ofstream(path, std::ios::binary) << bytes;
    const int fd = open(path.c_str(), O_RDONLY);
    for (const size_t offset : {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, size_t{9999}}) {
        const MappedFile file(fd, offset, bytes.size() - offset, "'bytes'");
        ASSERT_TRUE(file.mapped());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()),
                  bytes.substr(offset))
            << offset;
        file.release(0, file.size());  // given back, the pages read again from the file
        EXPECT_EQ(file.data()[file.size() - 1], bytes.back());
    }
    close(fd);
}

TEST(MappedFileDeathTest, AFileCutShortEndsTheReadingWithOneLine) {
    ScratchFolder folder;
    const std::string path = writeFile(folder, "data.txt", 4 * 65536);
    const std::string temporary = writeFile(folder, ".out.png.tmp", 10);
    EXPECT_EXIT(readAfterCut(path, temporary), testing::ExitedWithCode(2),
                "^[^:\n]+: 'data.txt': the file was cut short while it was read\n$");
    EXPECT_FALSE(std::ifstream(temporary).good()) << "the temporary output outlived the run";
}

// Ends as the handler that was there before ends it (by the bus error itself; a sanitizer's
// report exits or aborts), never as a file cut short does.
bool endedAsBefore(int status) {
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

TEST(MappedFileDeathTest, AnotherBusErrorIsStillOne) {
    ScratchFolder folder;
    const std::string path = writeFile(folder, "data.txt", 65536);
    EXPECT_EXIT(
        {
            const int fd = open(path.c_str(), O_RDONLY);
            const MappedFile file(fd, 0, 65536, "'data.txt'");
            raise(SIGBUS);
            _exit(file.mapped() ? 3 : 4);
        },
        endedAsBefore, "");
}

// The rows of a .npy array too large to hold are read from its mapping while the plot is drawn.
TEST(MappedFileDeathTest, ANpyFileCutShortWhileItIsDrawn) {
    ScratchFolder folder;
    const std::string path = folder.file("big.npy");
    std::string header = "{'descr': '|u1', 'fortran_order': False, 'shape': (64, 65536), }";
    header.resize(118, ' ');
    header += '\n';
    {
        std::ofstream out(path, std::ios::binary);
        out << "\x93NUMPY" << '\x01' << '\x00' << static_cast<char>(header.size() & 0xff)
            << static_cast<char>(header.size() >> 8) << header << std::string(64 * 65536, '\x05');
    }
    NpyHeader npy;
    npy.kind = 'u';
    npy.itemSize = 1;
    npy.rows = 64;
    npy.columns = 65536;
    npy.dataOffset = 128;
    std::string error;
    const auto file = NpyFile::open(path, npy, "'big.npy'", error);
    ASSERT_TRUE(file) << error;
    std::vector<double> row(65536);
    file->readRow(0, 0, row.size(), row.data());
    EXPECT_EQ(row.back(), 5.0);
    EXPECT_EXIT(
        {
            if (truncate(path.c_str(), 4096) != 0) _exit(11);
            file->readRow(63, 0, row.size(), row.data());
            _exit(12);
        },
        testing::ExitedWithCode(2),
        "^[^:\n]+: 'big.npy': the file was cut short while it was read\n$");
}
}  // namespace
