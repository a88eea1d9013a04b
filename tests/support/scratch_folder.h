// A scratch folder for one test, removed with everything in it when the test ends.
#pragma once

#include <string>
#include <vector>

class ScratchFolder {
public:
    // A fresh folder under $TMPDIR (or /tmp); throws if none can be made, failing the test.
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The names of the entries in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::string path_;
};
