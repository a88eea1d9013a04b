// Placeholder until the console layer lands.
#include "console/console.h"

#include <cctype>
#include <cstdarg>

namespace console {
int printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
    return n;
}
int fflush(std::FILE*) { return 0; }
int getch() {
    const int c = std::getchar();
    return c == EOF ? kEndOfInput : c;
}
int toupper(int code) { return std::toupper(code); }
}  // namespace console
