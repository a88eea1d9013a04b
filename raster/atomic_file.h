// Writing a whole file at once so that readers see either the old file or the complete new one.
#pragma once

#include <string>

// Writes the bytes as the only output of an OutputFiles set (see raster/output_files.h for what
// happens to modes, links, descriptors and devices) and commits it. On failure the old file is
// untouched, nothing is left behind and `error` names the file and the reason.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error);
