// All-or-nothing output through temporary files, with streams that remember why a write failed.
#include "raster/output_files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <random>

#include "raster/output_file_cleanup.h"
#include "raster/output_file_target.h"
#include "text/quote.h"

struct OutputFiles::Output {
    std::string label;  // the name as messages show it
    OutputTarget target;
    int fd = -1;
    bool ownsFd = false;
    std::FILE* stream = nullptr;
    int writeError = 0;  // the first failed write's errno
    bool discard = false;
    std::string temporary;  // empty unless a rename puts the output in place
    int slot = -1;
};

namespace {
constexpr size_t kStreamBuffer = 1 << 16;
// Room for the prefix and suffix within the usual 255-byte limit on a name.
constexpr size_t kMaxBaseInTemporaryName = 200;

std::string describe(const OutputFiles::Output& output, int code) {
    return output.label + ": " + std::strerror(code);
}

// "" or why the new output may not be written beside the earlier ones.
std::string clash(const std::vector<std::unique_ptr<OutputFiles::Output>>& earlier,
                  const OutputFiles::Output& output) {
    for (const auto& other : earlier) {
        if (sameOutputFile(other->target, output.target)) {
            const std::string what = other->label == output.label
                                         ? " is named for two outputs"
                                         : " is the same file as " + other->label;
            return output.label + what + "; give each output its own file";
        }
    }
    return "";
}

ssize_t writeToOutput(void* cookie, const char* data, size_t size) {
    auto* output = static_cast<OutputFiles::Output*>(cookie);
    if (output->discard) return static_cast<ssize_t>(size);
    if (output->writeError != 0) return 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(output->fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            output->writeError = errno;
            break;
        }
        if (n == 0) {
            output->writeError = EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

std::FILE* streamFor(OutputFiles::Output& output) {
    cookie_io_functions_t functions{};
    functions.write = writeToOutput;
    std::FILE* stream = fopencookie(&output, "w", functions);
    if (stream != nullptr) std::setvbuf(stream, nullptr, _IOFBF, kStreamBuffer);
    return stream;
}

// Straight from the kernel: std::random_device first asks the processor which random
// instructions it has, and on a virtual machine every such question is a trip to the host.
uint64_t seed() {
    uint64_t value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof value)) {
        return value;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 20) ^
           static_cast<uint64_t>(getpid());
}

std::string randomSuffix() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 generator{seed()};
    std::string suffix(6, 'X');
    for (char& c : suffix) c = kLetters[generator() % (sizeof kLetters - 1)];
    return suffix;
}

// Creates .NAME.surfaces-tmp-XXXXXX beside the file, remembered for removal; 0 or the errno.
int createTemporary(OutputFiles::Output& output) {
    const std::string& path = output.target.path;
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = (slash == std::string::npos ? path : path.substr(slash + 1))
                                 .substr(0, kMaxBaseInTemporaryName);
    const bool replacing = output.target.kind == OutputTarget::Kind::replace;
    // A new file gets what the umask (and a default ACL) allow; a replacement starts private and
    // gets the old file's bits once its owner is set, so it is never more open than the old one.
    const mode_t createMode = replacing ? 0600 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder + "." + base + ".surfaces-tmp-" + randomSuffix();
        const CleanupSignalsHeld held;
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, createMode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        const int slot = rememberTemporary(name.c_str());
        if (slot < 0) {
            unlink(name.c_str());
            close(fd);
            return EMFILE;
        }
        output.fd = fd;
        output.ownsFd = true;
        output.temporary = std::move(name);
        output.slot = slot;
        if (replacing) {
            // Root may give the file away; anyone may keep a group they belong to. The owner goes
            // first, as changing it clears the set-user-ID bit.
            const bool ownerKept = fchown(fd, output.target.owner, output.target.group) == 0 ||
                                   fchown(fd, static_cast<uid_t>(-1), output.target.group) == 0;
            (void)ownerKept;  // a file of our own with the old bits is the best left then
            fchmod(fd, output.target.mode);
        }
        return 0;
    }
    return EEXIST;
}

void removeTemporary(OutputFiles::Output& output) {
    if (output.temporary.empty()) return;
    unlink(output.temporary.c_str());
    forgetTemporary(output.slot);
    output.temporary.clear();
    output.slot = -1;
}

// Flushes and closes the stream and the descriptor the set opened; 0 or the first errno.
int finish(OutputFiles::Output& output) {
    int code = 0;
    if (output.stream != nullptr) {
        if (std::fflush(output.stream) != 0 && output.writeError == 0) {
            code = errno != 0 ? errno : EIO;
        }
        if (output.writeError != 0) code = output.writeError;
        output.discard = true;
        std::fclose(output.stream);
        output.stream = nullptr;
    }
    if (code == 0 && !output.temporary.empty() && fsync(output.fd) != 0 && errno != EINVAL &&
        errno != EROFS) {
        code = errno;
    }
    if (output.ownsFd) {
        if (close(output.fd) != 0 && code == 0 && errno != EINTR) code = errno;
        output.ownsFd = false;
    }
    output.fd = -1;
    return code;
}
}  // namespace

OutputFiles::OutputFiles() = default;

OutputFiles::~OutputFiles() {
    abandon();
}

std::FILE* OutputFiles::open(const std::string& path, std::string& error) {
    auto output = std::make_unique<Output>();
    output->label = shellQuote(path);
    int code = findOutputTarget(path, output->target);
    if (code == 0) {
        error = clash(outputs_, *output);
        if (!error.empty()) return nullptr;
        switch (output->target.kind) {
            case OutputTarget::Kind::replace:
            case OutputTarget::Kind::create:
                code = createTemporary(*output);
                break;
            case OutputTarget::Kind::descriptor:
                output->fd = output->target.fd;
                break;
            case OutputTarget::Kind::writeInto:
                output->fd = ::open(output->target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
                if (output->fd < 0) {
                    code = errno;
                } else {
                    output->ownsFd = true;
                }
                break;
        }
    }
    return add(std::move(output), code, error);
}

std::FILE* OutputFiles::openDescriptor(int fd, const std::string& name, std::string& error) {
    auto output = std::make_unique<Output>();
    output->label = name;
    OutputTarget& target = output->target;
    target.kind = OutputTarget::Kind::descriptor;
    target.fd = fd;
    output->fd = fd;
    const int flags = fcntl(fd, F_GETFL);
    struct stat info {};
    int code = 0;
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        code = EBADF;
    } else if (fstat(fd, &info) != 0) {
        code = errno;
    } else {
        identify(info, target);
        error = clash(outputs_, *output);
        if (!error.empty()) return nullptr;
    }
    return add(std::move(output), code, error);
}

std::FILE* OutputFiles::add(std::unique_ptr<Output> output, int code, std::string& error) {
    if (code == 0) {
        // What the program already wrote through a standard stream comes first.
        if (output->fd == STDOUT_FILENO) std::fflush(stdout);
        if (output->fd == STDERR_FILENO) std::fflush(stderr);
        output->stream = streamFor(*output);
        if (output->stream == nullptr) code = errno != 0 ? errno : ENOMEM;
    }
    if (code != 0) {
        error = describe(*output, code);
        finish(*output);
        removeTemporary(*output);
        return nullptr;
    }
    outputs_.push_back(std::move(output));
    return outputs_.back()->stream;
}

bool OutputFiles::commit(std::string& error) {
    for (auto& output : outputs_) {
        const int code = finish(*output);
        if (code != 0) {
            error = describe(*output, code);
            abandon();
            return false;
        }
    }
    for (auto& output : outputs_) {
        if (output->temporary.empty()) continue;
        const CleanupSignalsHeld held;
        if (rename(output->temporary.c_str(), output->target.path.c_str()) != 0) {
            error = describe(*output, errno);
            abandon();
            return false;
        }
        forgetTemporary(output->slot);
        output->temporary.clear();
        output->slot = -1;
    }
    outputs_.clear();
    return true;
}

void OutputFiles::abandon() {
    for (auto& output : outputs_) {
        output->discard = true;
        finish(*output);
        removeTemporary(*output);
    }
    outputs_.clear();
}
