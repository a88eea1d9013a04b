// Base64 of bytes, for the image protocols that carry their pixels as text.
#pragma once

#include <cstddef>
#include <string>

// Into a buffer of our own, so that memory running out throws std::bad_alloc rather than ending
// the program as GLib's own allocations do.
std::string base64(const void* data, std::size_t size);
