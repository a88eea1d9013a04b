// Writing a whole file so that readers see either the old file or the complete new one.
#pragma once

#include <string>

// Writes the bytes to a temporary file in the same folder, flushes it and renames it over the
// path. On failure nothing is left behind and `error` says what failed, naming the file and the
// reason ("out.png: No such file or directory"). A symbolic link is followed and kept. A name that
// is not a regular file (a device such as /dev/null, a pipe) is written into, never replaced.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error);
