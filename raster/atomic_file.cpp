// The one-shot use of the output set, as the snapshot and the PNG writer need it.
#include "raster/atomic_file.h"

#include <cstdio>

#include "raster/output_files.h"

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    OutputFiles outputs;
    std::FILE* stream = outputs.open(path, error);
    if (stream == nullptr) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    return outputs.commit(error);
}
