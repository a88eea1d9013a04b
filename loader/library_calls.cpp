// dlopen and dlsym behind the library's calls.
#include "loader/library_calls.h"

#include <dlfcn.h>

// Binds every symbol at load, so an unresolved one fails here rather than at a later call; a
// failure clears complete_ before any find().
LibraryCalls::LibraryCalls(const char* soname) {
    library_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        const char* why = dlerror();
        failure_ = why != nullptr ? why : std::string(soname) + ": cannot be loaded";
        complete_ = false;
    }
}

void* LibraryCalls::addressOf(const char* name) const {
    return library_ != nullptr ? dlsym(library_, name) : nullptr;
}
