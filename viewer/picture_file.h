// Saving a picture under a fresh name, never over a file that is already there.
#pragma once

#include <string>
#include <vector>

// Writes `bytes` as the first of STEM-1.EXT, STEM-2.EXT, ... that does not exist: the name is
// taken with O_EXCL, so another program saving at the same moment gets another name, and then
// filled atomically. True with the name; false with `error` naming the file and the reason.
bool saveNewFile(const std::string& stem, const std::string& extension, const std::string& bytes,
                 std::string& name, std::string& error);

// The same, for pictures of one view in several formats under one number: STEM-N.EXT with
// N = `number` when that name is free, otherwise the first N for which no STEM-N.E exists for
// any E of `extensions`, so that the view's picture in another format can take the same N later.
// True with the name and the number in `number`. Until the name holds the whole picture, the
// reserved empty file is removed when a signal ends the process.
bool savePictureFile(const std::string& stem, const std::string& extension,
                     const std::vector<std::string>& extensions, const std::string& bytes,
                     int& number, std::string& name, std::string& error);
