// A file's bytes, for tests that check what was written.
#pragma once

#include <string>

// Everything in the file; "" if it cannot be read.
std::string readFile(const std::string& path);
