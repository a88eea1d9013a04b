// Files for tests that check what was written: their bytes, modes and kinds.
#pragma once

#include <sys/types.h>

#include <string>

// Everything in the file; "" if it cannot be read.
std::string readFile(const std::string& path);

// The permission bits (07777) of the file a path leads to; 0 if there is none.
mode_t modeOf(const std::string& path);

// Writes the text as the file's whole content and gives it the mode.
void makeFile(const std::string& path, const std::string& text, mode_t mode);

// Whether the path itself is a symbolic link.
bool isLink(const std::string& path);
