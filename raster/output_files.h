// Output files written all or nothing: each to a temporary file beside it, renamed into place
// only when every output of the run is complete.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// A run's outputs. open() checks a name at once and gives a stream to write into, in as many
// pieces as the caller likes; commit() then puts every output in place, or none of them.
//
// Where a name leads decides how it is written:
// - a regular file, or a name that does not exist yet: into a temporary file in the same folder,
//   called .NAME.surfaces-tmp-XXXXXX, which commit() renames over the name. A replaced file keeps
//   its permission bits, and its owner and group where the process may set them; a new file gets
//   0666 less the umask. A symbolic link is followed and kept, also when it dangles: the file it
//   names is created. A loop of links is an error.
// - a descriptor of this process (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, or a link
//   to one): written through that descriptor, so a stream opened for appending is appended to
//   and nothing is renamed over the file behind it.
// - a device, a pipe or a socket: written into; renaming a file over it would replace the device
//   itself, which root is allowed to do.
// Two outputs may not lead to the same file, stream or device (standard output and /dev/stdout
// are one; a pipe or a terminal takes one output): one would replace the other or both would be
// mixed into one stream. Only the null device may take several.
//
// Temporary files are removed by abandon(), by the destructor, and when the process ends by a
// signal whose default action ends it (only SIGKILL can leave one behind). Error texts name the
// file quoted for the shell and give the reason: "out.png: No such file or directory".
class OutputFiles {
public:
    OutputFiles();
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // A stream for the output at `path`, owned by this set; nullptr with `error` set when the
    // name cannot be written or leads to the same file as an earlier output.
    std::FILE* open(const std::string& path, std::string& error);
    // The same for a descriptor this process already has; `name` is used in error texts.
    std::FILE* openDescriptor(int fd, const std::string& name, std::string& error);

    // Flushes every stream; if all were written completely, renames every temporary file over
    // its name. Otherwise, or if a rename fails, reports the first failure and removes the
    // temporary files that are left. Afterwards the set is empty.
    bool commit(std::string& error);
    // Removes every temporary file; nothing is replaced.
    void abandon();

    struct Output;

private:
    std::FILE* add(std::unique_ptr<Output> output, int code, std::string& error);

    std::vector<std::unique_ptr<Output>> outputs_;
};
