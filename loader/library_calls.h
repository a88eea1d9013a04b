// A shared library opened at run time by its soname, and its C functions found by name, so that
// a run which never needs the library never maps it.
#pragma once

#include <string>
#include <type_traits>

class LibraryCalls {
public:
    // Opens the library (never closed: what it made may live until the process ends).
    explicit LibraryCalls(const char* soname);

    // False with the loader's reason in failure() when the library could not be opened.
    bool opened() const { return library_ != nullptr; }
    const std::string& failure() const { return failure_; }

    // Points `call` at the library's function of that name, or at nothing.
    template <typename Call>
    void find(Call& call, const char* name) {
        void* address = addressOf(name);
        complete_ = complete_ && address != nullptr;
        call = reinterpret_cast<std::remove_reference_t<Call>>(address);
    }
    // Whether every function asked for was found.
    bool complete() const { return complete_; }

private:
    void* addressOf(const char* name) const;

    void* library_ = nullptr;
    std::string failure_;
    bool complete_ = true;
};
