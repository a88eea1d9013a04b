// Saving a picture under a fresh name, never over a file that is already there.
#pragma once

#include <string>

// Writes `bytes` as the first of STEM-1.EXT, STEM-2.EXT, ... that does not exist: the name is
// taken with O_EXCL, so another program saving at the same moment gets another name, and then
// filled atomically. True with the name; false with `error` naming the file and the reason.
bool saveNewFile(const std::string& stem, const std::string& extension, const std::string& bytes,
                 std::string& name, std::string& error);
