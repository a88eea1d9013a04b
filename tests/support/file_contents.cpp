// A file's bytes, read in binary so that nothing is translated.
#include "tests/support/file_contents.h"

#include <fstream>
#include <sstream>

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
