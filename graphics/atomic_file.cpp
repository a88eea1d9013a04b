// Atomic file replacement through a temporary file and rename.
#include "graphics/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {
// Replaces a file by writing a temporary one in the same folder, since rename cannot cross file
// systems, then flushing, closing and renaming it. The first error code is kept, stops the rename
// and leads to the temporary file's removal.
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
}  // namespace

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    if (path.empty()) return fail("(empty file name)", ENOENT, error);
    std::string pattern = folderOf(path) + "/.tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return fail(path, errno, error);
    // mkstemp creates the file readable by its owner only; give it the usual permissions.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so the old one goes straight back; 022 gives mode
    // 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    const char* data = bytes.data();
    size_t left = bytes.size();
    int code = 0;
    while (left > 0) {
        // A write may take only part of the bytes, so the loop goes on from where it stopped.
        const ssize_t n = write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            code = errno;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    // EINVAL and EROFS mean that the file cannot be synced at all, which is not counted as
    // failure.
    if (code == 0 && fsync(fd) != 0 && errno != EINVAL && errno != EROFS) code = errno;
    // Closed even after an error, without replacing the earlier code.
    if (close(fd) != 0 && code == 0) code = errno;
    if (code == 0 && rename(name.data(), path.c_str()) != 0) code = errno;
    if (code != 0) {
        unlink(name.data());
        return fail(path, code, error);
    }
    return true;
}
