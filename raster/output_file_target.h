// Where an output name leads once symbolic links are followed: a file to replace or create, a
// descriptor of this process, or something to write into.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

struct OutputTarget {
    enum class Kind {
        replace,     // a regular file: a temporary file is renamed over it
        create,      // nothing there yet, or a dangling link: the file is created by a rename
        descriptor,  // one of this process's descriptors, written through it
        writeInto,   // a device, a pipe or a socket, opened and written into
    };
    Kind kind = Kind::create;
    std::string path;  // the name at the end of the links (replace, create, writeInto)
    int fd = -1;       // descriptor
    // What the name stands for, to tell when two outputs lead to the same file: the device and
    // inode where something is there, otherwise the absolute name it will get.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool discards = false;  // the null device, which every output may share
    std::string absolutePath;
    // The replaced file's permission bits, owner and group.
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

// Follows the links from `path`; 0, or the errno value that says why it cannot be written
// (ELOOP for a loop of links, EISDIR for a folder, EBADF for a descriptor that is not open for
// writing, ENOENT for a missing folder on the way).
int findOutputTarget(const std::string& path, OutputTarget& target);

// True when two outputs may not be written together: they lead to the same file, the same
// stream or the same device (standard output and /dev/stdout, a pipe named twice, one terminal),
// where one would replace the other or both would be mixed into one stream. The null device is
// shared freely.
bool sameOutputFile(const OutputTarget& a, const OutputTarget& b);

// Fills the target's identity (device, inode, whether it discards) from what stat gave.
void identify(const struct stat& info, OutputTarget& target);
