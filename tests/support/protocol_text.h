// Terminal output as the tests read it: escape bytes made visible, base64 payloads decoded, zlib
// streams inflated.
#pragma once

#include <string>

// The first 40 bytes with ESC shown as \e, for a failure message.
std::string escaped(const std::string& bytes);

// The bytes of base64 text; characters outside the alphabet (padding, line ends) are skipped.
std::string decodeBase64(const std::string& text);

// The bytes that a zlib stream (RFC 1950) inflates to, read by zlib itself; "" when it is no
// complete, valid stream.
std::string inflateZlib(const std::string& stream);
