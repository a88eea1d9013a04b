// Outside text (titles, axis names) made ready to show as it is: decoded from UTF-8 into code
// points that every output can carry, nothing in it interpreted.
#pragma once

#include <string>
#include <string_view>

// The code points of the text. A byte that is not part of valid UTF-8 (an overlong form, a
// surrogate, a value beyond U+10FFFF) becomes U+FFFD; a C0 control or DEL becomes its visible
// picture (U+2400 to U+241F, U+2421), so that a tab or a newline shows as a sign rather than
// moving the text; U+FFFE and U+FFFF, which XML cannot carry, become U+FFFD.
std::u32string displayCodePoints(std::string_view utf8);

// Code points back to UTF-8.
std::string encodeUtf8(const std::u32string& text);
