// Fresh file names taken with O_EXCL, the bytes written through the atomic file writer.
#include "viewer/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "raster/atomic_file.h"
#include "raster/output_file_cleanup.h"
#include "text/quote.h"

namespace {
constexpr int kMostTries = 100000;

std::string nameOf(const std::string& stem, int number, const std::string& extension) {
    return stem + "-" + std::to_string(number) + "." + extension;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

enum class Taken { yes, exists, failed };

// Creates the empty file that holds the name, remembered for removal by an ending signal; the
// signals are held so that none comes between the creation and the remembering.
Taken takeName(const std::string& name, int& slot, std::string& error) {
    CleanupSignalsHeld held;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return Taken::exists;
        error = shellQuote(name) + ": " + std::strerror(errno);
        return Taken::failed;
    }
    ::close(fd);
    slot = rememberTemporary(name.c_str());
    return Taken::yes;
}

// Fills the taken name; on failure it is removed. The signals are held while the complete file
// replaces the empty one and the name is forgotten, so that no handler removes the picture.
bool fill(const std::string& name, int slot, const std::string& bytes, std::string& error) {
    CleanupSignalsHeld held;
    const bool written = writeFileAtomically(name, bytes, error);
    if (!written) ::unlink(name.c_str());
    forgetTemporary(slot);
    return written;
}

// Takes and fills STEM-N.EXT; `taken` false when the name exists.
bool saveAs(const std::string& stem, int n, const std::string& extension, const std::string& bytes,
            bool& taken, std::string& name, std::string& error) {
    const std::string candidate = nameOf(stem, n, extension);
    int slot = -1;
    const Taken result = takeName(candidate, slot, error);
    taken = result != Taken::exists;
    if (result != Taken::yes) return result == Taken::exists;
    if (!fill(candidate, slot, bytes, error)) return false;
    name = candidate;
    return true;
}

bool save(const std::string& stem, const std::string& extension,
          const std::vector<std::string>& extensions, const std::string& bytes, int& number,
          std::string& name, std::string& error) {
    bool taken = false;
    if (number > 0) {
        if (!saveAs(stem, number, extension, bytes, taken, name, error)) return false;
        if (taken) return true;
    }
    for (int n = 1; n <= kMostTries; ++n) {
        bool free = true;
        for (const std::string& other : extensions) {
            if (other != extension && exists(nameOf(stem, n, other))) free = false;
        }
        if (!free) continue;
        if (!saveAs(stem, n, extension, bytes, taken, name, error)) return false;
        if (taken) {
            number = n;
            return true;
        }
    }
    error = quoteExcerpt(stem + "-N." + extension) +
            ": every name up to N = " + std::to_string(kMostTries) + " is taken";
    return false;
}
}  // namespace

bool saveNewFile(const std::string& stem, const std::string& extension, const std::string& bytes,
                 std::string& name, std::string& error) {
    int number = 0;
    return save(stem, extension, {}, bytes, number, name, error);
}

bool savePictureFile(const std::string& stem, const std::string& extension,
                     const std::vector<std::string>& extensions, const std::string& bytes,
                     int& number, std::string& name, std::string& error) {
    return save(stem, extension, extensions, bytes, number, name, error);
}
