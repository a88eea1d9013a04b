// Terminal output as the tests read it: escape bytes made visible, base64 payloads decoded.
#pragma once

#include <string>

// The first 40 bytes with ESC shown as \e, for a failure message.
std::string escaped(const std::string& bytes);

// The bytes of base64 text; characters outside the alphabet (padding, line ends) are skipped.
std::string decodeBase64(const std::string& text);
