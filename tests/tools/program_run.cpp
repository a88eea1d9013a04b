// Child processes for the output tests, with fork and exec so that the child can drop to nobody.
#include "program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tests/support/child_exit.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

extern char** environ;

namespace {
constexpr uid_t kNobody = 65534;

bool becomeNobody() {
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

std::vector<std::string> cleanEnvironment(const ProgramLaunch& launch) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // No desktop, no settings of the programs but those the test gives.
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            entry.rfind("SURFACES_", 0) == 0) {
            continue;
        }
        env.push_back(entry);
    }
    for (const auto& [name, value] : launch.environment) env.push_back(name + "=" + value);
    return env;
}
}  // namespace

pid_t startProgram(const ProgramLaunch& launch, const std::string& captureFolder) {
    const std::string outPath =
        launch.outputPath.empty() ? captureFolder + "/out" : launch.outputPath;
    const std::string errPath = captureFolder + "/err";
    const int outFlags = O_WRONLY | O_CREAT | (launch.appendOutput ? O_APPEND : O_TRUNC);
    std::vector<std::string> env = cleanEnvironment(launch);
    std::vector<char*> argv, envp;
    std::vector<std::string> args = launch.args;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int input[2];
    if (pipe(input) != 0) throw std::runtime_error("no pipe");

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot fork");
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        for (int s = 1; s < NSIG; ++s) sigaction(s, &action, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        umask(022);
        struct rlimit noCore {};
        setrlimit(RLIMIT_CORE, &noCore);
        if (launch.fileSizeLimit >= 0) {
            struct rlimit size {};
            size.rlim_cur = size.rlim_max = static_cast<rlim_t>(launch.fileSizeLimit);
            setrlimit(RLIMIT_FSIZE, &size);
            signal(SIGXFSZ, SIG_IGN);
        }
        const int out = open(outPath.c_str(), outFlags, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) _exit(126);
        dup2(input[0], 0);
        dup2(out, 1);
        dup2(err, 2);
        close(input[0]);
        close(input[1]);
        close(out);
        close(err);
        if (launch.asNobody && !becomeNobody()) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(input[0]);
    // The programs read at most a key or two; a small input fits in the pipe at once.
    const char* data = launch.input.data();
    size_t left = launch.input.size();
    while (left > 0) {
        const ssize_t n = write(input[1], data, left);
        if (n <= 0) break;
        data += n;
        left -= static_cast<size_t>(n);
    }
    close(input[1]);
    return pid;
}

ProgramEnd finishProgram(pid_t pid, const ProgramLaunch& launch, const std::string& captureFolder) {
    ProgramEnd end;
    if (!waitForExit(pid, 60000, end.status)) {
        killAndReap(pid);
        end.timedOut = true;
    }
    if (launch.outputPath.empty()) end.out = readFile(captureFolder + "/out");
    end.err = readFile(captureFolder + "/err");
    return end;
}

ProgramEnd runProgram(const ProgramLaunch& launch) {
    ScratchFolder captures;
    return finishProgram(startProgram(launch, captures.path()), launch, captures.path());
}

bool nobodyCanRun(const std::string& program) {
    const pid_t pid = fork();
    if (pid == 0) _exit(becomeNobody() && access(program.c_str(), X_OK) == 0 ? 0 : 1);
    int status = -1;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
