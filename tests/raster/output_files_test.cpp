// Output sets: where each kind of name leads, what a replaced file keeps, and all or nothing.
#include "raster/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

// One output written with `bytes` and committed; "" or the error.
std::string writeOne(const std::string& path, const std::string& bytes) {
    // Returning destroys the set, so a failed open leaves nothing behind for the caller to drop.
    // The callers compare the returned text, where an empty string stands for success.
    OutputFiles outputs;
    std::string error;
    std::FILE* stream = outputs.open(path, error);
    if (stream == nullptr) return error;
    // These few bytes can wait in the stream's buffer, so a write error such as a full device
    // comes out at the commit, as the /dev/full test below shows.
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    return outputs.commit(error) ? "" : error;
}

// Sets the umask for one scope. The umask belongs to the whole process, so without the restore in
// the destructor every later test in this run would create files under the changed mask.
class UmaskSet {
public:
    // umask() returns the mask it replaces, so one call both installs the new one and saves the
    // old.
    explicit UmaskSet(mode_t mask) : previous_(umask(mask)) {}
    ~UmaskSet() { umask(previous_); }

private:
    mode_t previous_;
};

// Table-driven: each row gets a fresh folder, prepares it, writes "NEW" to one name, and then
// compares the error, the surviving file and the whole folder listing. With the mask 027 a new
// file gets 0666 less 027, which is 0640, a mode none of the prepared files has.
TEST(OutputFiles, EachKindOfTarget) {
    // An unusual umask, so a new file's mode shows that it came from the umask.
    const UmaskSet mask(027);
    struct Case {
        const char* what;
        std::function<void(const ScratchFolder&)> prepare;
        const char* name;   // written, in the folder
        const char* error;  // "" for success, else the reason after "NAME: "
        // nullptr when the row has no file to look at; `contents` and `mode` are then not
        // compared.
        const char* file;   // where the new bytes must be, or what must be left alone
        const char* contents;
        mode_t mode;  // of `file` afterwards
        // The exact names at the top of the folder afterwards, in sorted order. A temporary file
        // left behind would show as an extra name.
        std::vector<std::string> entries;
    };
    const auto none = [](const ScratchFolder&) {};
    const Case cases[] = {
        {"a new file gets 0666 less the umask", none, "new", "", "new", "NEW", 0640, {"new"}},
        {"a private file stays private",
         [](const ScratchFolder& f) { makeFile(f.file("p"), "old", 0600); },
         "p",
         "",
         "p",
         "NEW",
         0600,
         {"p"}},
        {"an executable stays executable",
         [](const ScratchFolder& f) { makeFile(f.file("x"), "old", 0751); },
         "x",
         "",
         "x",
         "NEW",
         0751,
         {"x"}},
        {"a link is followed and kept",
         [](const ScratchFolder& f) {
             // The umask 027 would strip the read bit for others, so finding 0604 afterwards shows
             // that the mode came from the old target and not from the umask.
             makeFile(f.file("t"), "old", 0604);
             symlink("t", f.file("l").c_str());
         },
         "l",
         "",
         "t",
         "NEW",
         0604,
         {"l", "t"}},
        {"a relative link in a subfolder is read from that folder",
         [](const ScratchFolder& f) {
             mkdir(f.file("sub").c_str(), 0755);
             makeFile(f.file("t"), "old", 0600);
             // Read from the folder of the link, "../t" is the file made above. Read from the top
             // folder or from the working directory, it would lead somewhere else.
             symlink("../t", f.file("sub/l").c_str());
         },
         "sub/l",
         "",
         "t",
         "NEW",
         0600,
         {"sub", "t"}},
        {"a dangling link creates the file it names",
         [](const ScratchFolder& f) { symlink("made", f.file("l").c_str()); },
         "l",
         "",
         "made",
         "NEW",
         0640,
         {"l", "made"}},
        {"a link to itself is a loop",
         [](const ScratchFolder& f) { symlink("self", f.file("self").c_str()); },
         "self",
         "Too many levels of symbolic links",
         nullptr,
         "",
         0,
         {"self"}},
        {"two links naming each other are a loop",
         [](const ScratchFolder& f) {
             // Following a gives b and following b gives a, so no file is ever reached. Comparing
             // a link with its own target would catch the row before this one but not this pair.
             symlink("b", f.file("a").c_str());
             symlink("a", f.file("b").c_str());
         },
         "a",
         "Too many levels of symbolic links",
         nullptr,
         "",
         0,
         {"a", "b"}},
        {"a folder is refused",
         [](const ScratchFolder& f) { mkdir(f.file("d").c_str(), 0755); },
         "d",
         "Is a directory",
         nullptr,
         "",
         0,
         {"d"}},
        {"a new name ending in a slash is refused",
         none,
         "new/",
         "Is a directory",
         nullptr,
         "",
         0,
         {}},
        {"a missing folder is refused",
         none,
         "missing/out",
         "No such file or directory",
         nullptr,
         "",
         0,
         {}},
        {"a file on the way is no folder",
         [](const ScratchFolder& f) { makeFile(f.file("f"), "old", 0644); },
         "f/out",
         "Not a directory",
         "f",
         "old",
         0644,
         {"f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        c.prepare(folder);
        const std::string path = folder.file(c.name);
        // Taken before the write: renaming a new file over the link itself would turn it into a
        // plain file, and the contents check alone would not tell which name was replaced.
        const bool wasLink = isLink(path);
        const std::string error = writeOne(path, "NEW");
        EXPECT_EQ(isLink(path), wasLink);
        if (c.error[0] == '\0') {
            EXPECT_EQ(error, "");
        } else {
            // The error names the path as the caller gave it, also when that path is a link.
            EXPECT_EQ(error, path + ": " + c.error);
        }
        // Failing rows use this too: after "f/out" is refused, f must still hold "old" with mode
        // 0644.
        if (c.file != nullptr) {
            EXPECT_EQ(readFile(folder.file(c.file)), c.contents);
            EXPECT_EQ(modeOf(folder.file(c.file)), c.mode);
        }
        EXPECT_EQ(folder.entries(), c.entries);
    }
}

TEST(OutputFiles, KeepsTheOwnerAndGroupOfAReplacedFile) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    ScratchFolder folder;
    const std::string path = folder.file("theirs");
    makeFile(path, "old", 0640);
    // A file newly made by root would belong to user 0, so finding these ids after the write shows
    // that they were carried over from the replaced file.
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(writeOne(path, "NEW"), "");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits: 0100640
    // becomes 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(path), "NEW");
}

TEST(OutputFiles, WritesEachPieceAndNamesTheTemporaryFileAfterTheTarget) {
    ScratchFolder folder;
    const std::string path = folder.file("c.png");
    makeFile(path, "old", 0644);
    OutputFiles outputs;
    std::string error;
    std::FILE* stream = outputs.open(path, error);
    ASSERT_NE(stream, nullptr) << error;
    // 1000 pieces of 10 bytes make the 10000 bytes checked after the commit, so a lost or repeated
    // piece changes the size.
    for (int i = 0; i < 1000; ++i) std::fputs("0123456789", stream);
    const std::vector<std::string> during = folder.entries();
    // The old file and one temporary file. The dot sorts before "c", so the temporary file is the
    // first entry.
    ASSERT_EQ(during.size(), 2u);
    // rfind() from position 0 can match only at the start, so this tests for a prefix. The size
    // check below then leaves exactly six characters for the varying end.
    EXPECT_EQ(during[0].rfind(".c.png.surfaces-tmp-", 0), 0u) << during[0];
    EXPECT_EQ(during[0].size(), std::string(".c.png.surfaces-tmp-XXXXXX").size());
    EXPECT_EQ(readFile(path), "old");  // readers see the old file until the commit
    ASSERT_TRUE(outputs.commit(error)) << error;
    EXPECT_EQ(readFile(path).size(), 10000u);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"c.png"});
}

TEST(OutputFiles, HandlesANameAtTheLengthLimit) {
    ScratchFolder folder;
    // 255 bytes is the longest file name Linux file systems usually take. The pattern of the test
    // above would need 1 + 255 + 14 + 6 = 276 bytes, so the temporary name cannot contain the
    // whole target name here.
    const std::string path = folder.file(std::string(255, 'n'));
    EXPECT_EQ(writeOne(path, "NEW"), "");
    EXPECT_EQ(readFile(path), "NEW");
    EXPECT_EQ(folder.entries().size(), 1u);
}

TEST(OutputFiles, ReplacesNothingWhenAnyOutputFails) {
    ScratchFolder folder;
    const std::string kept = folder.file("kept");
    makeFile(kept, "OLD", 0644);
    {
        // The second output fails only when it is flushed: the first is not renamed either.
        OutputFiles outputs;
        std::string error;
        std::FILE* first = outputs.open(kept, error);
        // /dev/full opens normally and refuses every write with "No space left on device". The
        // three bytes below stay in the stream's buffer, so the error first appears in commit().
        std::FILE* full = outputs.open("/dev/full", error);
        ASSERT_NE(first, nullptr) << error;
        ASSERT_NE(full, nullptr) << error;
        std::fputs("NEW", first);
        std::fputs("NEW", full);
        EXPECT_FALSE(outputs.commit(error));
        EXPECT_EQ(error, "/dev/full: No space left on device");
    }
    EXPECT_EQ(readFile(kept), "OLD");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"kept"});
    {
        // The second cannot even be opened; the set is dropped without a commit.
        OutputFiles outputs;
        std::string error;
        ASSERT_NE(outputs.open(kept, error), nullptr) << error;
        EXPECT_EQ(outputs.open(folder.file("missing/x"), error), nullptr);
        // The kept file and the temporary file of the first output. The end of this scope must
        // remove the latter, since nothing calls commit() or abandon().
        EXPECT_EQ(folder.entries().size(), 2u);
    }
    EXPECT_EQ(readFile(kept), "OLD");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"kept"});
}

// Each row opens two names in one set. The second open must be refused when both lead to the same
// file, whether or not that file exists yet, because the later rename would discard the output of
// the earlier one.
TEST(OutputFiles, RefusesTwoOutputsThatReplaceOneFile) {
    struct Case {
        const char* what;
        std::function<void(const ScratchFolder&)> prepare;
        const char* first;
        const char* second;
        bool refused;
    };
    const auto none = [](const ScratchFolder&) {};
    const auto existing = [](const ScratchFolder& f) { makeFile(f.file("x"), "OLD", 0644); };
    const Case cases[] = {
        {"one existing name twice", existing, "x", "x", true},
        {"one new name twice", none, "x", "x", true},
        {"one new name spelt two ways", none, "x", "./x", true},
        {"a link and the file it names",
         [](const ScratchFolder& f) {
             makeFile(f.file("x"), "OLD", 0644);
             symlink("x", f.file("l").c_str());
         },
         "l", "x", true},
        {"a dangling link and the name it creates",
         [](const ScratchFolder& f) { symlink("x", f.file("l").c_str()); }, "x", "l", true},
        {"two hard links of one file",
         [](const ScratchFolder& f) {
             makeFile(f.file("x"), "OLD", 0644);
             // Hard links are two names for one inode, so resolving the paths does not show that
             // they match. Renaming a new file over x would also leave h with the old contents.
             link(f.file("x").c_str(), f.file("h").c_str());
         },
         "x", "h", true},
        {"two different files", existing, "x", "y", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        c.prepare(folder);
        const std::vector<std::string> before = folder.entries();
        // Some rows have no x yet; this then holds whatever readFile() gives for a missing file,
        // and the later read must give the same.
        const std::string oldX = readFile(folder.file("x"));
        OutputFiles outputs;
        std::string error;
        ASSERT_NE(outputs.open(folder.file(c.first), error), nullptr) << error;
        std::FILE* second = outputs.open(folder.file(c.second), error);
        if (c.refused) {
            EXPECT_EQ(second, nullptr);
            // The names differ from row to row, so only the common end is compared here; the
            // descriptor test below checks a full message.
            EXPECT_NE(error.find("; give each output its own file"), std::string::npos) << error;
            // The first output still has its temporary file while the set is open, so it must be
            // dropped before the folder can match `before`.
            outputs.abandon();
            EXPECT_EQ(folder.entries(), before);
            EXPECT_EQ(readFile(folder.file("x")), oldX);
        } else {
            EXPECT_NE(second, nullptr) << error;
        }
    }
    // Devices are written into, not replaced, so two outputs may share one.
    OutputFiles outputs;
    std::string error;
    EXPECT_NE(outputs.open("/dev/null", error), nullptr);
    EXPECT_NE(outputs.open("/dev/null", error), nullptr) << error;
    EXPECT_TRUE(outputs.commit(error)) << error;
}

TEST(OutputFiles, WritesThroughTheProcesssOwnDescriptors) {
    ScratchFolder folder;
    const std::string log = folder.file("log.txt");
    makeFile(log, "PRECIOUS\n", 0600);
    // Kept for its inode number, which stays the same when a file is written in place and changes
    // when another file is renamed over it.
    struct stat before {};
    ASSERT_EQ(stat(log.c_str(), &before), 0);
    // Append mode puts each write after what is already there, so the first line must survive all
    // four outputs.
    const int fd = open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const std::string number = std::to_string(fd);
    ASSERT_EQ(symlink(("/proc/self/fd/" + number).c_str(), folder.file("link").c_str()), 0);
    std::string expected = "PRECIOUS\n";
    // Each round writes its own name, so the final contents show which spelling failed. All rounds
    // share one descriptor, so finishing an output must leave the caller's descriptor open for the
    // next.
    for (const std::string& name : {"/dev/fd/" + number, "/proc/self/fd/" + number,
                                    "/proc/thread-self/fd/" + number, folder.file("link")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(writeOne(name, name + "\n"), "");
        expected += name + "\n";
    }
    close(fd);
    EXPECT_EQ(readFile(log), expected);
    struct stat after {};
    ASSERT_EQ(stat(log.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // appended to, never renamed over
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"link", "log.txt"}));

    // A descriptor replaced by another output would lose what went through the descriptor.
    const int again = open(log.c_str(), O_WRONLY | O_APPEND);
    OutputFiles outputs;
    std::string error;
    ASSERT_NE(outputs.open("/dev/fd/" + std::to_string(again), error), nullptr) << error;
    EXPECT_EQ(outputs.open(log, error), nullptr);
    // The message gives the refused name first and then the one opened earlier, both as the caller
    // spelt them.
    EXPECT_EQ(error, log + " is the same file as /dev/fd/" + std::to_string(again) +
                         "; give each output its own file");
    outputs.abandon();
    close(again);
}

TEST(OutputFiles, RefusesADescriptorThatIsNotOpenForWriting) {
    ScratchFolder folder;
    makeFile(folder.file("in"), "x", 0644);
    const int reading = open(folder.file("in").c_str(), O_RDONLY);
    ASSERT_GE(reading, 0);
    const std::string readOnly = "/proc/self/fd/" + std::to_string(reading);
    EXPECT_EQ(writeOne(readOnly, "NEW"), readOnly + ": Bad file descriptor");
    // The next open in this process takes the lowest free number, so nothing may be opened between
    // this close and the call below, or the name could lead to another file.
    close(reading);
    // The number is free again now.
    EXPECT_EQ(writeOne(readOnly, "NEW"), readOnly + ": Bad file descriptor");
    EXPECT_EQ(readFile(folder.file("in")), "x");
}

TEST(OutputFiles, WritesIntoAPipeWithAReader) {
    ScratchFolder folder;
    const std::string fifo = folder.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading normally waits for a writer, and this single thread would never
    // get to write. O_NONBLOCK returns at once, and the reader must exist first so that the writer
    // finds one.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(writeOne(fifo, "through the pipe"), "");
    char buffer[64] = {};
    const ssize_t n = read(reader, buffer, sizeof buffer);
    close(reader);
    // read() gives -1 on failure, which would become a huge length if cast, so anything not above
    // zero counts as empty.
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "through the pipe");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"pipe"});
}

TEST(OutputFiles, QuotesTheNameInErrors) {
    ScratchFolder folder;
    // A newline could split the message over two lines, and the escape sequence ESC [2J clears a
    // terminal, so neither may reach the error text raw.
    const std::string name = folder.file("missing/a\nb\033[2J");
    const std::string error = writeOne(name, "NEW");
    // Shell quoting: plain runs stand in '...' and each control byte in $'...', so a, newline, b,
    // ESC, [2J becomes five quoted pieces side by side.
    EXPECT_EQ(error, "'" + folder.file("missing/a") + "'$'\\n''b'$'\\033''[2J': No such file or " +
                         "directory");
    // An empty name is shown as a pair of quotes, so the message still has something before the
    // colon.
    EXPECT_EQ(writeOne("", "NEW"), "'': No such file or directory");
}

}  // namespace
