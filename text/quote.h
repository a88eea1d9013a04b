// Quoting of outside text (arguments, settings, file names) for the program's messages, so that
// a message stays one line and never drives the terminal.
#pragma once

#include <string>
#include <string_view>

// The text as `ls --quoting-style=shell-escape` writes a name: unchanged when it holds only
// letters, digits and % + , - . / : = @ _ (and printable UTF-8 beyond ASCII); otherwise in single
// quotes, a quote written '\'', and every control character, C1 control and byte that is not
// valid UTF-8 written outside the quotes as $'\n', $'\t', $'\033' and the like. Characters that
// are invisible or change the direction of the text around them (U+200B zero width space,
// U+202E right-to-left override, U+2066 isolates, U+FEFF, no-break and other odd spaces, variation
// selectors and tags) are written as their bytes in the same way, $'\342\200\256'. The empty text
// is ''. The result is valid shell input that gives back the original bytes.
std::string shellQuote(std::string_view text);

// The longest text a message echoes, in bytes.
constexpr size_t kExcerptBytes = 120;

// For messages: shellQuote of the text, or, when it is longer than `limit` bytes, of its first
// whole characters within the limit followed by "…"; the line stays short however long the input.
std::string quoteExcerpt(std::string_view text, size_t limit = kExcerptBytes);
