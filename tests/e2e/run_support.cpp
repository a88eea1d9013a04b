// Child processes, PNG comparison and terminal settings for the end-to-end tests.
#include "run_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/child_exit.h"
#include "tests/support/child_process.h"
#include "tests/support/png_reader.h"

// Runs the programs under test as child processes and checks what they leave behind: exit status,
// output, PNG files and terminal settings. runToEnd builds a request whose environment comes from
// childEnvironment, and renderPng goes through runToEnd to call the render tool. The helpers
// renderPng and comparePngs return an empty string for success and a message otherwise, so a test
// can print the result directly. Nothing is kept between calls, but each child's environment is
// built from this process's environment at that moment.
extern char** environ;

namespace e2e {

const char* const kSurfaces = SURFACES_PROGRAM;
const char* const kSurfacesRender = SURFACES_RENDER_PROGRAM;

const char* const kMenuOnTerminal =
    "\r\n\r\nWelcome!  Please select one of these...\r\n"
    "a.    your basic sine/cosine plot (really fast)\r\n"
    "b.    z = Normal(x)*Normal(y) (interesting)\r\n"
    "c.    3D Mandelbrot (fascinating, but takes forever)\r\n"
    " ---> Your choice? ";
const char* const kClosingOnTerminal = "All done! hit a key\r\n";
const char* const kMenu =
    "\n\nWelcome!  Please select one of these...\n"
    "a.    your basic sine/cosine plot (really fast)\n"
    "b.    z = Normal(x)*Normal(y) (interesting)\n"
    "c.    3D Mandelbrot (fascinating, but takes forever)\n"
    " ---> Your choice? ";
const char* const kClosing = "All done! hit a key\n";
const char* const kShowCursor = "\033[?25h";

std::vector<std::string> childEnvironment(const Environment& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // Dropping these applies to inherited entries only; a DISPLAY or SURFACES_ variable given
        // in `extra` still reaches the child through the last loop.
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("SURFACES_", 0) == 0) continue;
        bool replaced = false;
        // The "=" belongs to the comparison: an extra TERM replaces "TERM=xterm" but leaves
        // "TERMINFO=..." alone. Inherited entries that match are left out, so the child does not
        // see the name twice.
        for (const auto& [name, value] : extra) replaced |= entry.rfind(name + "=", 0) == 0;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
    return env;
}

Finished runToEnd(const char* program, const std::vector<std::string>& args, const Environment& env,
                  const std::string& stdinPath) {
    ChildRequest request;
    request.program = program;
    request.args = args;
    // childEnvironment has already merged in this process's variables; inheriting as well would
    // bring back the ones it removed.
    request.inheritEnvironment = false;
    request.environment = childEnvironment(env);
    if (stdinPath.empty()) {
        request.input = ChildRequest::Input::closed;
    } else if (stdinPath[0] == '|') {
        // Only the first character is the marker: "|ab" sends the two bytes "ab", and "|" alone
        // sends none.
        request.input = ChildRequest::Input::bytes;
        request.inputText = stdinPath.substr(1);
    } else {
        request.input = ChildRequest::Input::file;
        request.inputText = stdinPath;
    }
    request.timeoutMs = kTimeoutMs;
    const ChildResult result = runChild(request);
    // A child that could not be started has no status to report, so the whole test process ends
    // here instead of returning a result.
    if (!result.started) std::abort();
    Finished finished;
    finished.status = result.status;
    finished.timedOut = result.timedOut;
    finished.out = result.out;
    finished.err = result.err;
    return finished;
}

std::string renderPng(char scene, const std::string& pngPath) {
    const Finished run =
        runToEnd(kSurfacesRender, {std::string(1, scene), "--png", pngPath}, {}, "/dev/null");
    if (run.timedOut) return "surfaces-render did not end";
    // The status is in wait() form, so WEXITSTATUS means something only once WIFEXITED holds;
    // death by a signal counts as failure too.
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
        return "surfaces-render " + std::string(1, scene) + ": " + describeStatus(run.status) +
               ": " + run.err;
    }
    return "";
}

std::string comparePngs(const std::string& actual, const std::string& expected) {
    const RgbPng a = readPngRgb(actual);
    if (!a.ok) return a.error;
    const RgbPng e = readPngRgb(expected);
    if (!e.ok) return e.error;
    const std::vector<unsigned char>& pa = a.pixels;
    const std::vector<unsigned char>& pe = e.pixels;
    // Must come before the loop, which indexes both pixel arrays by the length of the first.
    if (a.width != e.width || a.height != e.height) {
        return "size " + std::to_string(a.width) + " x " + std::to_string(a.height) +
               ", expected " + std::to_string(e.width) + " x " + std::to_string(e.height);
    }
    long differing = 0;
    long first = -1;
    for (size_t i = 0; i < pa.size(); i += 3) {
        if (std::memcmp(&pa[i], &pe[i], 3) != 0) {
            // Three bytes make one pixel, so this is a pixel index in row order. At width 640,
            // index 1285 is reported as (5, 2).
            if (first < 0) first = static_cast<long>(i / 3);
            ++differing;
        }
    }
    if (differing == 0) return "";
    return std::to_string(differing) + " pixels differ, the first at (" +
           std::to_string(first % a.width) + ", " + std::to_string(first / a.width) + ")";
}

bool fileExists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

bool sameSettings(const termios& a, const termios& b) {
    // Compared member by member, since a memcmp of the whole struct would also compare any
    // padding.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && a.c_line == b.c_line &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

std::string describeSettings(const termios& t) {
    std::ostringstream text;
    text << std::hex << "iflag " << t.c_iflag << " oflag " << t.c_oflag << " cflag " << t.c_cflag
         << " lflag " << t.c_lflag << " cc";
    // cc_t is a character type and would print as a raw character; the cast gives a number, still
    // in hex, so 127 appears as 7f.
    for (const cc_t c : t.c_cc) text << ' ' << static_cast<int>(c);
    return text.str();
}

}  // namespace e2e
