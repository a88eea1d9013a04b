// Quoting of outside text (arguments, settings, file names) for the program's messages, so that
// a message stays one line and never drives the terminal.
#pragma once

#include <string>
#include <string_view>

// The text as `ls --quoting-style=shell-escape` writes a name: unchanged when it holds only
// letters, digits and % + , - . / : = @ _ (and printable UTF-8 beyond ASCII); otherwise in single
// quotes, a quote written '\'', and every control character, C1 control, invisible or
// blank-looking character (a no-break space, a zero-width space, a byte-order mark...) and byte
// that is not valid UTF-8 written outside the quotes as $'\n', $'\t', $'\033', $'\302'$'\240'
// and the like. The empty text
// is ''. The result is valid shell input that gives back the original bytes.
std::string shellQuote(std::string_view text);
