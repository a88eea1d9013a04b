// The render tool's outputs and the menu program's SURFACES_SNAPSHOT against every kind of
// target a user can name, run as the real programs.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "program_run.h"
#include "tests/support/child_exit.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

// Runs the real render tool and menu program against one kind of output target after another and
// compares exit status, standard error, landed bytes, file mode and folder entries with a table
// row's prediction. A row from targets() and a Use become a command line in launchFor, and
// checkTarget takes one row through the four uses, each in a fresh scratch folder. Expected bytes
// come from references(), which runs the same programs once on plain targets, so the picture's
// content is not pinned here. The remaining tests cover two outputs meeting in one file or stream,
// quoting in messages, and a PDF library that will not load.
enum class Use { png, lines, both, snapshot };

const char* describe(Use use) {
    switch (use) {
        case Use::png:
            return "--png";
        case Use::lines:
            return "--lines";
        case Use::both:
            return "--lines and --png";
        case Use::snapshot:
            break;
    }
    return "SURFACES_SNAPSHOT";
}

// With `both`, the target gets the line log and a plain new file the picture, which must appear
// only when the target could be written too.
ProgramLaunch launchFor(Use use, const std::string& target, const std::string& other) {
    ProgramLaunch launch;
    switch (use) {
        case Use::png:
            launch.args = {SURFACES_RENDER, "a", "--png", target};
            break;
        case Use::lines:
            launch.args = {SURFACES_RENDER, "a", "--lines", target};
            break;
        case Use::both:
            launch.args = {SURFACES_RENDER, "a", "--lines", target, "--png", other};
            break;
        case Use::snapshot:
            // The menu program has no arguments here: the target reaches it through the
            // environment and its key presses through standard input, so it runs to its end with
            // nobody at the keyboard.
            launch.args = {SURFACES_PROGRAM};
            launch.environment = {{"SURFACES_DISPLAY", "none"}, {"SURFACES_SNAPSHOT", target}};
            launch.input = "ax";
            break;
    }
    return launch;
}

// The bytes each output has when its target is an ordinary one; the picture of the tool and the
// snapshot of the menu program are kept apart because different programs write them.
struct References {
    std::string lines, png, snapshot;
};

// Made on the first call and shared by later ones, so the three reference runs happen once per
// test process. Their exit statuses are not looked at here; checkTarget asserts on the bytes
// before it relies on them.
const References& references() {
    static const References made = [] {
        ScratchFolder folder;
        References r;
        r.lines = runProgram(launchFor(Use::lines, "-", "")).out;
        runProgram(launchFor(Use::png, folder.file("a.png"), ""));
        // Read into a string while the scratch folder still exists, since the folder object ends
        // with this lambda.
        r.png = readFile(folder.file("a.png"));
        runProgram(launchFor(Use::snapshot, folder.file("s.png"), ""));
        r.snapshot = readFile(folder.file("s.png"));
        return r;
    }();
    return made;
}

// Use::both falls through to the line log, because that is what launchFor sends to the target in
// that case.
const std::string& expectedBytes(Use use) {
    const References& r = references();
    if (use == Use::png) return r.png;
    if (use == Use::snapshot) return r.snapshot;
    return r.lines;
}

// One row of the table: how to set the target up and what must be true after a run. Rows are
// filled by position, so a new field belongs at the end with a default, or the existing rows
// shift.
struct Target {
    const char* what;
    // Called again for each use on an empty folder, so no use sees what an earlier one wrote.
    std::function<void(const ScratchFolder&)> prepare;
    std::string name;    // given to the program; relative names are in the scratch folder
    const char* lands;   // where the bytes must be afterwards (relative), or nullptr
    mode_t mode;         // of `lands` afterwards
    const char* reason;  // "" for success, else the reason after "NAME: "
    // Also decides which of the two table tests runs the row.
    bool asNobody = false;
    bool stdoutAppendsTo = false;  // standard output is `>> lands`
    bool fifoReader = false;       // a reader drains the FIFO `name` into `lands`-less memory
};

// The trailing flags are positional: "false, true" after the reason sets stdoutAppendsTo, and
// "false, false, true" sets fifoReader. The mode of a row without a landing file is 0 and is not
// compared.
std::vector<Target> targets() {
    const auto none = [](const ScratchFolder&) {};
    return {
        {"a new file", none, "new", "new", 0644, ""},
        {"an existing 0600 file",
         [](const ScratchFolder& f) { makeFile(f.file("p"), "OLD", 0600); }, "p", "p", 0600, ""},
        {"a link to a file",
         [](const ScratchFolder& f) {
             // Mode 0640 differs from the 0644 of a new file, so a target that was replaced
             // without carrying its mode over would be noticed. The link's text is relative and
             // resolves in the link's own folder.
             makeFile(f.file("t"), "OLD", 0640);
             symlink("t", f.file("l").c_str());
         },
         "l", "t", 0640, ""},
        {"a dangling link", [](const ScratchFolder& f) { symlink("made", f.file("l").c_str()); },
         "l", "made", 0644, ""},
        {"a link to itself",
         [](const ScratchFolder& f) { symlink("self", f.file("self").c_str()); }, "self", nullptr,
         0, "Too many levels of symbolic links"},
        {"standard output appending to a file",
         [](const ScratchFolder& f) { makeFile(f.file("log.txt"), "PRECIOUS\n", 0600); },
         "/dev/stdout", "log.txt", 0600, "", false, true},
        {"/dev/full", none, "/dev/full", nullptr, 0, "No space left on device"},
        {"a FIFO with a reader",
         [](const ScratchFolder& f) { mkfifo(f.file("fifo").c_str(), 0600); }, "fifo", nullptr, 0,
         "", false, false, true},
        {"a folder", [](const ScratchFolder& f) { mkdir(f.file("d").c_str(), 0755); }, "d", nullptr,
         0, "Is a directory"},
        {"a missing folder", none, "missing/out", nullptr, 0, "No such file or directory"},
        {"a read-only folder, as nobody",
         [](const ScratchFolder& f) {
             // The user nobody must be able to pass through the scratch folder to reach "ro". That
             // folder is 0755 and belongs to the user running the test, so nobody can enter it but
             // cannot create or rename entries in it.
             chmod(f.path().c_str(), 0755);
             mkdir(f.file("ro").c_str(), 0755);
             makeFile(f.file("ro/f"), "OLD", 0666);
         },
         "ro/f", nullptr, 0, "Permission denied", true},
    };
}

// A failed ASSERT returns from this function only, so the calling test still goes on to its next
// row.
void checkTarget(const Target& t) {
    // Without these three checks, a reference run that failed would leave empty bytes, and a
    // target that received nothing would then compare as equal. rfind with position 0 matches only
    // at the start, so a result of 0 means "begins with".
    ASSERT_FALSE(references().lines.empty());
    ASSERT_EQ(references().png.rfind("\x89PNG", 0), 0u);
    ASSERT_EQ(references().snapshot.rfind("\x89PNG", 0), 0u);
    for (const Use use : {Use::png, Use::lines, Use::both, Use::snapshot}) {
        SCOPED_TRACE(std::string(t.what) + " with " + describe(use));
        ScratchFolder folder;
        t.prepare(folder);
        // Device paths are passed as they are; other names are placed in the scratch folder.
        const std::string name = t.name[0] == '/' ? t.name : folder.file(t.name);
        const std::string other = folder.file("other.png");
        const std::string before = t.lands != nullptr ? readFile(folder.file(t.lands)) : "";
        // Taken after prepare and before the run, so that a refused run can be held to leaving
        // exactly these entries.
        const std::vector<std::string> entriesBefore = folder.entries();
        const bool wasLink = isLink(name);
        struct stat landsBefore {};
        if (t.lands != nullptr) stat(folder.file(t.lands).c_str(), &landsBefore);

        ProgramLaunch launch = launchFor(use, name, other);
        launch.asNobody = t.asNobody;
        // The runner opens the landing file as standard output, and the program is given
        // /dev/stdout, so both names lead to one file that already has content.
        if (t.stdoutAppendsTo) {
            launch.outputPath = folder.file(t.lands);
            launch.appendOutput = true;
        }
        std::string drained;
        std::thread reader;
        // Opening a FIFO blocks until its other end is opened too, so the reader needs its own
        // thread and has to be started before the program.
        if (t.fifoReader) {
            reader = std::thread([&] { drained = readFile(name); });
        }
        const ProgramEnd end = runProgram(launch);
        // Joined before the next ASSERT can return: destroying a thread that is still joinable
        // ends the whole test process. The join also makes `drained` ready to read.
        if (reader.joinable()) reader.join();
        ASSERT_FALSE(end.timedOut);

        const bool render = use != Use::snapshot;
        if (t.reason[0] == '\0') {
            EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0)
                << describeStatus(end.status) << "\n"
                << end.err;
            EXPECT_EQ(end.err, "");
        } else {
            // The menu program carries on without its snapshot; the tool fails.
            EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == (render ? 2 : 0))
                << describeStatus(end.status);
            EXPECT_EQ(end.err, std::string(render ? "surfaces-render: "
                                                  : "SURFACES_SNAPSHOT: cannot write ") +
                                   name + ": " + t.reason + "\n");
        }

        const std::string& expected = expectedBytes(use == Use::both ? Use::lines : use);
        if (t.fifoReader) {
            EXPECT_TRUE(drained == expected) << drained.size() << " bytes came through";
        }
        if (t.lands != nullptr) {
            const std::string landed = readFile(folder.file(t.lands));
            // The menu program writes its own text to standard output as well, so here the picture
            // sits in the middle of the file and only its presence and place can be checked.
            if (t.stdoutAppendsTo && use == Use::snapshot) {
                // The menu, the picture and the closing line, in the order they were shown.
                EXPECT_EQ(landed.rfind(before + "\n\nWelcome!", 0), 0u);
                EXPECT_NE(landed.find(expected), std::string::npos);
                EXPECT_LT(landed.find("Your choice?"), landed.find(expected));
                EXPECT_GT(landed.find("All done! hit a key\n"), landed.find(expected));
            } else {
                // When appending, the old content must still come first: the 9 bytes of
                // "PRECIOUS\n" and then the expected bytes. Comparing inside EXPECT_TRUE keeps
                // binary data out of a failure message.
                EXPECT_TRUE(landed == (t.stdoutAppendsTo ? before : "") + expected)
                    << landed.size() << " bytes landed";
            }
            EXPECT_EQ(modeOf(folder.file(t.lands)), t.mode);
            struct stat landsAfter {};
            stat(folder.file(t.lands).c_str(), &landsAfter);
            // The same inode shows that the open file was written through. A new file renamed over
            // the old name would have another inode and would miss what standard output still
            // receives.
            if (t.stdoutAppendsTo) {
                EXPECT_EQ(landsAfter.st_ino, landsBefore.st_ino);
            }
        }
        // Writing to a link must reach the file it points to and leave the link itself a link.
        EXPECT_EQ(isLink(name), wasLink);
        if (use == Use::both) {
            const bool written = t.reason[0] == '\0';
            // Compares two truths: the second output holds the picture exactly when the first
            // could be written. For /dev/full both sides must be false.
            EXPECT_EQ(readFile(other) == references().png, written);
        }
        std::vector<std::string> entriesAfter = folder.entries();
        // Checked after successes as well as failures, since a temporary file could be left behind
        // by either.
        for (const std::string& entry : entriesAfter) {
            EXPECT_EQ(entry.find("surfaces-tmp"), std::string::npos) << entry;
        }
        if (t.reason[0] != '\0') {
            EXPECT_EQ(entriesAfter, entriesBefore);
            if (t.asNobody) {
                EXPECT_EQ(readFile(folder.file("ro/f")), "OLD");
            }
        }
    }
}

TEST(OutputTargets, EveryTargetWithEveryOutput) {
    for (const Target& t : targets()) {
        if (!t.asNobody) checkTarget(t);
    }
}

TEST(OutputTargets, ReadOnlyFolderAsAnUnprivilegedUser) {
    // The programs lie in the build folder, which may sit under a home folder that nobody cannot
    // enter. Keeping this row in a test of its own lets it be skipped while the other rows still
    // run.
    if (!nobodyCanRun(SURFACES_RENDER) || !nobodyCanRun(SURFACES_PROGRAM)) {
        GTEST_SKIP() << "the user nobody cannot run the programs from this build folder";
    }
    for (const Target& t : targets()) {
        if (t.asNobody) checkTarget(t);
    }
}

TEST(OutputTargets, OneFileForTwoOutputsIsRefusedBeforeAnythingIsWritten) {
    ScratchFolder folder;
    makeFile(folder.file("same"), "OLD", 0644);
    symlink("same", folder.file("link").c_str());
    const std::string same = folder.file("same");
    const std::string link = folder.file("link");
    // One file reached by the same name, through a link and by another spelling of its path. In
    // the last case neither name exists yet, so the two must be recognised as one without an
    // existing file to compare. Each message names the later output first.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--png", same, "--lines", same},
         same + " is named for two outputs; give each output its own file"},
        {{"--lines", link, "--png", same},
         same + " is the same file as " + link + "; give each output its own file"},
        {{"--lines", folder.file("new"), "--png", folder.file("./new")},
         folder.file("./new") + " is the same file as " + folder.file("new") +
             "; give each output its own file"},
    };
    for (const auto& c : cases) {
        ProgramLaunch launch;
        launch.args = {SURFACES_RENDER, "a"};
        launch.args.insert(launch.args.end(), c.args.begin(), c.args.end());
        const ProgramEnd end = runProgram(launch);
        EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 2);
        EXPECT_EQ(end.err, "surfaces-render: " + c.error + "\n");
        EXPECT_EQ(readFile(same), "OLD");
        // Also shows that "new" was not created by the refused run.
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"link", "same"}));
    }
    // Standard output is a file that --png would replace: what went to standard output would
    // vanish with the old file.
    ProgramLaunch launch;
    launch.args = {SURFACES_RENDER, "a", "--lines", "/dev/stdout", "--png", same};
    launch.outputPath = same;
    launch.appendOutput = true;
    const ProgramEnd end = runProgram(launch);
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 2);
    EXPECT_EQ(end.err, "surfaces-render: " + same +
                           " is the same file as /dev/stdout; give each output its own file\n");
    EXPECT_EQ(readFile(same), "OLD");
}

// Two outputs into one stream would come out mixed: standard output, /dev/stdout and /dev/fd/1
// are one pipe here, and a pipe, a terminal or a device takes one output. The null device takes
// any number.
TEST(OutputTargets, TwoOutputsIntoOneStreamAreRefused) {
    // No output path is set, so standard output is collected by the runner. The message calls "-"
    // standard output but repeats the other names as they were given.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--lines", "/dev/stdout", "--svg", "/dev/stdout"},
         "/dev/stdout is named for two outputs; give each output its own file"},
        {{"--lines", "-", "--svg", "/dev/stdout"},
         "/dev/stdout is the same file as standard output; give each output its own file"},
        {{"--lines", "-", "--png", "/dev/fd/1"},
         "/dev/fd/1 is the same file as standard output; give each output its own file"},
        {{"--png", "/dev/stdout", "--svg", "/proc/self/fd/1"},
         "/proc/self/fd/1 is the same file as /dev/stdout; give each output its own file"},
    };
    for (const auto& c : cases) {
        ProgramLaunch launch;
        launch.args = {SURFACES_RENDER, "a"};
        launch.args.insert(launch.args.end(), c.args.begin(), c.args.end());
        const ProgramEnd end = runProgram(launch);
        EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 2)
            << testing::PrintToString(c.args);
        EXPECT_EQ(end.err, "surfaces-render: " + c.error + "\n");
        // The refusal has to come before the first byte of either output.
        EXPECT_EQ(end.out, "");
    }
    ProgramLaunch discarded;
    discarded.args = {SURFACES_RENDER, "a",         "--lines", "/dev/null",
                      "--png",         "/dev/null", "--svg",   "/dev/null"};
    const ProgramEnd end = runProgram(discarded);
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << end.err;
}

TEST(OutputTargets, MessagesQuoteNamesAndSettingsOnOneLine) {
    ScratchFolder folder;
    const std::string name = folder.file("missing/a\nb\033]0;x\007");
    // Each control character closes the quoted text, stands alone as $'...' and opens the quotes
    // again. The name ends in one, so the reopened quotes close at once: x and a bell become
    // 'x'$'\a'''.
    const std::string shown = "'" + folder.file("missing/a") + "'$'\\n''b'$'\\033'']0;x'$'\\a'''";
    ProgramLaunch render;
    render.args = {SURFACES_RENDER, "a", "--png", name};
    EXPECT_EQ(runProgram(render).err,
              "surfaces-render: " + shown + ": No such file or directory\n");

    ProgramLaunch menu = launchFor(Use::snapshot, name, "");
    // Relies on launchFor listing SURFACES_DISPLAY first; the snapshot setting after it keeps the
    // odd file name.
    menu.environment.front().second = "win\ndow\033[2J";
    const ProgramEnd end = runProgram(menu);
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0);
    EXPECT_NE(end.err.find("SURFACES_DISPLAY='win'$'\\n''dow'$'\\033''[2J': unknown display"),
              std::string::npos)
        << end.err;
    EXPECT_NE(
        end.err.find("SURFACES_SNAPSHOT: cannot write " + shown + ": No such file or directory\n"),
        std::string::npos)
        << end.err;
    // No raw escape character may reach the terminal from either message.
    EXPECT_EQ(end.err.find('\033'), std::string::npos);
}

// The PDF library is loaded only for a PDF: where it cannot be loaded (here a file of its name
// that is no library comes first on the loader's path), a PNG is still drawn, and a run that
// asks for a PDF too is refused before it draws, with the loader's reason, leaving every file
// as it was.
TEST(OutputTargets, APdfWithoutItsLibraryIsRefusedAndOtherOutputsNeedIt) {
    ScratchFolder folder;
    makeFile(folder.file("libcairo.so.2"), "not a library", 0644);
    makeFile(folder.file("old.pdf"), "OLD", 0644);
    const std::pair<std::string, std::string> path{"LD_LIBRARY_PATH", folder.path()};

    ProgramLaunch png;
    png.args = {SURFACES_RENDER, "a", "--png", folder.file("a.png")};
    png.environment = {path};
    const ProgramEnd drawn = runProgram(png);
    EXPECT_TRUE(WIFEXITED(drawn.status) && WEXITSTATUS(drawn.status) == 0) << drawn.err;
    // Skips the signature's first byte, which is not a letter.
    EXPECT_EQ(readFile(folder.file("a.png")).substr(1, 3), "PNG");

    ProgramLaunch pdf;
    // The PNG is named before the PDF, so its absence from the entries below shows that the
    // refusal came before any output was written.
    pdf.args = {SURFACES_RENDER,      "a",     "--png",
                folder.file("b.png"), "--pdf", folder.file("old.pdf")};
    pdf.environment = {path};
    const ProgramEnd refused = runProgram(pdf);
    EXPECT_TRUE(WIFEXITED(refused.status) && WEXITSTATUS(refused.status) == 2);
    EXPECT_EQ(refused.err.rfind("surfaces-render: --pdf: ", 0), 0u) << refused.err;
    EXPECT_NE(refused.err.find("libcairo.so.2"), std::string::npos) << refused.err;
    // The loader's reason has to fit into the tool's single error line.
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    EXPECT_EQ(readFile(folder.file("old.pdf")), "OLD");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.png", "libcairo.so.2", "old.pdf"}));
}

}  // namespace
