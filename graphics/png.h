// PNG encoding of the screen: encoded to memory, so where the bytes go is the caller's affair.
#pragma once

#include <string>

#include "graphics/screen.h"

// A 4-bit palette PNG of the 640 x 480 screen with the library's 16 colours.
std::string encodeScreenPng(const Screen& screen);

// Encodes the screen and writes it atomically; false with `error` naming the file and reason.
bool writeScreenPng(const Screen& screen, const std::string& path, std::string& error);
