// Atomic file replacement through a temporary file and rename.
#include "raster/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool fail(const std::string& path, int code, std::string& error) {
    error = path + ": " + std::strerror(code);
    return false;
}

// Writes all bytes, going on after a partial write or an interrupted call; 0 or the error code.
int writeAll(int fd, const std::string& bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

// A device, a pipe or a socket (/dev/null, /dev/stdout, a FIFO) is written into: renaming a file
// over it would replace the device itself, which root is allowed to do.
bool writeInPlace(const std::string& path, const std::string& bytes, std::string& error) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(path, errno, error);
    int code = writeAll(fd, bytes);
    if (close(fd) != 0 && code == 0) code = errno;
    return code == 0 || fail(path, code, error);
}

// The file that a rename must replace: a symbolic link is followed, so the link stays a link and
// the file it names gets the new contents.
std::string renameTarget(const std::string& path) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}
}  // namespace

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    if (path.empty()) return fail("(empty file name)", ENOENT, error);
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        if (S_ISDIR(existing.st_mode)) return fail(path, EISDIR, error);
        return writeInPlace(path, bytes, error);
    }
    const std::string target = renameTarget(path);
    std::string pattern = folderOf(target) + "/.tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return fail(path, errno, error);
    // mkstemp creates the file readable by its owner only; give it the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    int code = writeAll(fd, bytes);
    if (code == 0 && fsync(fd) != 0 && errno != EINVAL && errno != EROFS) code = errno;
    if (close(fd) != 0 && code == 0) code = errno;
    if (code == 0 && rename(name.data(), target.c_str()) != 0) code = errno;
    if (code != 0) {
        unlink(name.data());
        return fail(path, code, error);
    }
    return true;
}
