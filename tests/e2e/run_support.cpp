// Child processes, PNG comparison and terminal settings for the end-to-end tests.
#include "run_support.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/child_exit.h"
#include "tests/support/monotonic_ms.h"
#include "tests/support/png_reader.h"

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
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("SURFACES_", 0) == 0) continue;
        bool replaced = false;
        for (const auto& [name, value] : extra) replaced |= entry.rfind(name + "=", 0) == 0;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
    return env;
}

void execChild(const char* program, const std::vector<std::string>& args,
               const std::vector<std::string>& environment, const std::vector<int>& ignored) {
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    for (const int s : ignored) signal(s, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(program, argv.data(), envp.data());
    std::fprintf(stderr, "cannot start %s: %s\n", program, std::strerror(errno));
    _exit(127);
}

Finished runToEnd(const char* program, const std::vector<std::string>& args, const Environment& env,
                  const std::string& stdinPath) {
    Finished result;
    const auto environment = childEnvironment(env);
    int out[2], err[2], in[2] = {-1, -1};
    if (pipe(out) != 0 || pipe(err) != 0) std::abort();
    const bool piped = !stdinPath.empty() && stdinPath[0] == '|';
    if (piped) {
        if (pipe(in) != 0) std::abort();
        const std::string bytes = stdinPath.substr(1);
        if (write(in[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            std::abort();
        }
        close(in[1]);
    }
    const pid_t pid = fork();
    if (pid == -1) std::abort();
    if (pid == 0) {
        if (piped) {
            dup2(in[0], STDIN_FILENO);
            close(in[0]);
        } else if (stdinPath.empty()) {
            close(STDIN_FILENO);
        } else {
            const int fd = open(stdinPath.c_str(), O_RDONLY);
            dup2(fd, STDIN_FILENO);
            close(fd);
        }
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]), close(out[1]), close(err[0]), close(err[1]);
        execChild(program, args, environment, {});
    }
    if (piped) close(in[0]);
    close(out[1]);
    close(err[1]);
    // Read both pipes until the child closes them, then reap it.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    const long long end = nowMs() + kTimeoutMs;
    int open = 2;
    while (open > 0 && nowMs() < end) {
        if (poll(fds, 2, 100) <= 0) continue;
        for (auto& fd : fds) {
            if (fd.fd < 0 || fd.revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fd.fd, buffer, sizeof buffer);
            if (n > 0) {
                (fd.fd == out[0] ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            } else {
                close(fd.fd);
                fd.fd = -1;
                --open;
            }
        }
    }
    if (!waitForExit(pid, open > 0 ? 0 : kTimeoutMs, result.status)) {
        result.timedOut = true;
        killAndReap(pid);
    }
    for (const auto& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    return result;
}

std::string renderPng(char scene, const std::string& pngPath) {
    const Finished run =
        runToEnd(kSurfacesRender, {std::string(1, scene), "--png", pngPath}, {}, "/dev/null");
    if (run.timedOut) return "surfaces-render did not end";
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
    if (a.width != e.width || a.height != e.height) {
        return "size " + std::to_string(a.width) + " x " + std::to_string(a.height) +
               ", expected " + std::to_string(e.width) + " x " + std::to_string(e.height);
    }
    long differing = 0;
    long first = -1;
    for (size_t i = 0; i < pa.size(); i += 3) {
        if (std::memcmp(&pa[i], &pe[i], 3) != 0) {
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
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && a.c_line == b.c_line &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

std::string describeSettings(const termios& t) {
    std::ostringstream text;
    text << std::hex << "iflag " << t.c_iflag << " oflag " << t.c_oflag << " cflag " << t.c_cflag
         << " lflag " << t.c_lflag << " cc";
    for (const cc_t c : t.c_cc) text << ' ' << static_cast<int>(c);
    return text.str();
}

}  // namespace e2e
