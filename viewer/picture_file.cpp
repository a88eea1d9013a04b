// Fresh file names taken with O_EXCL, the bytes written through the atomic file writer.
#include "viewer/picture_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "raster/atomic_file.h"
#include "text/quote.h"

namespace {
constexpr int kMostTries = 100000;
}

bool saveNewFile(const std::string& stem, const std::string& extension, const std::string& bytes,
                 std::string& name, std::string& error) {
    for (int n = 1; n <= kMostTries; ++n) {
        const std::string candidate = stem + "-" + std::to_string(n) + "." + extension;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            error = shellQuote(candidate) + ": " + std::strerror(errno);
            return false;
        }
        ::close(fd);
        // The empty file holds the name; the complete one replaces it in one step.
        if (!writeFileAtomically(candidate, bytes, error)) {
            ::unlink(candidate.c_str());
            return false;
        }
        name = candidate;
        return true;
    }
    error = shellQuote(stem + "-N." + extension) +
            ": every name up to N = " + std::to_string(kMostTries) + " is taken";
    return false;
}
