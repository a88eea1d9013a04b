// Following an output name through its links, by hand, so that a dangling link, a loop and a
// name for one of the process's own descriptors are each recognised.
#include "raster/output_file_target.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {
// The kernel's own limit on links followed in one lookup.
constexpr int kMaxLinks = 40;

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool allDigits(std::string_view text) {
    if (text.empty() || text.size() > 9) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool realFolder(const std::string& folder, std::string& resolved) {
    char* real = realpath(folder.c_str(), nullptr);
    if (real == nullptr) return false;
    resolved = real;
    std::free(real);
    return true;
}

// The descriptor that a name stands for, or -1. The /dev names are known by their text, so they
// work without /proc; any other name counts when its folder is this process's (or one of its
// threads') descriptor folder under /proc, whatever links led there.
int descriptorNamed(const std::string& path) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    const std::string base = baseOf(path);
    if (!allDigits(base)) return -1;
    const int fd = std::atoi(base.c_str());
    if (folderOf(path) == "/dev/fd") return fd;
    std::string folder;
    if (!realFolder(folderOf(path), folder)) return -1;
    const std::string own = "/proc/" + std::to_string(getpid());
    if (folder == own + "/fd") return fd;
    const std::string tasks = own + "/task/";
    if (folder.size() > tasks.size() + 3 && folder.compare(0, tasks.size(), tasks) == 0 &&
        folder.compare(folder.size() - 3, 3, "/fd") == 0 &&
        allDigits(
            std::string_view(folder).substr(tasks.size(), folder.size() - 3 - tasks.size()))) {
        return fd;
    }
    return -1;
}

int useDescriptor(int fd, OutputTarget& target) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return EBADF;
    struct stat info {};
    if (fstat(fd, &info) != 0) return errno;
    target.kind = OutputTarget::Kind::descriptor;
    target.fd = fd;
    identify(info, target);
    return 0;
}

int readLink(const std::string& path, std::string& next) {
    char buffer[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= sizeof buffer) return ENAMETOOLONG;
    const std::string text(buffer, static_cast<size_t>(n));
    // A relative link is read from the folder that holds it.
    next = text[0] == '/' ? text : folderOf(path) + "/" + text;
    return 0;
}
}  // namespace

int findOutputTarget(const std::string& path, OutputTarget& target) {
    target = OutputTarget{};
    if (path.empty()) return ENOENT;
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        const int fd = descriptorNamed(current);
        if (fd >= 0) return useDescriptor(fd, target);
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0) {
            if (errno != ENOENT) return errno;
            // Nothing there: the file is created, in a folder that must exist.
            if (baseOf(current).empty()) return EISDIR;
            std::string folder;
            if (!realFolder(folderOf(current), folder)) return errno;
            target.kind = OutputTarget::Kind::create;
            target.path = current;
            target.absolutePath = (folder == "/" ? "" : folder) + "/" + baseOf(current);
            return 0;
        }
        if (S_ISLNK(info.st_mode)) {
            if (const int code = readLink(current, current); code != 0) return code;
            continue;
        }
        if (S_ISDIR(info.st_mode)) return EISDIR;
        target.kind =
            S_ISREG(info.st_mode) ? OutputTarget::Kind::replace : OutputTarget::Kind::writeInto;
        target.path = current;
        identify(info, target);
        target.mode = info.st_mode & 07777;
        target.owner = info.st_uid;
        target.group = info.st_gid;
        return 0;
    }
    return ELOOP;
}

bool sameOutputFile(const OutputTarget& a, const OutputTarget& b) {
    if (a.exists != b.exists) return false;
    if (!a.exists) return a.absolutePath == b.absolutePath;
    return a.device == b.device && a.inode == b.inode && !(a.discards && b.discards);
}

void identify(const struct stat& info, OutputTarget& target) {
    target.exists = true;
    target.device = info.st_dev;
    target.inode = info.st_ino;
    target.discards = S_ISCHR(info.st_mode) && info.st_rdev == makedev(1, 3);
}