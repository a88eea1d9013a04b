// Placeholder until the PNG encoder lands.
#include "graphics/png.h"

std::string encodeScreenPng(const Screen&) { return {}; }
bool writeScreenPng(const Screen&, const std::string& path, std::string& error) {
    error = path + ": PNG output not built yet";
    return false;
}
