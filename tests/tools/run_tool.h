// Runs surfaces-render as a child process in a scratch folder and collects what it wrote.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ToolRun {
    int status = -1;  // exit status, or -1 if the tool did not exit normally
    std::string out;
    std::string err;
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // The names of the entries in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

// Runs the tool with the arguments; standard output goes to `stdoutPath` if it is given (for
// example /dev/full), otherwise it is collected.
ToolRun runTool(const std::vector<std::string>& args, const std::string& stdoutPath = "");

std::string readFile(const std::string& path);
