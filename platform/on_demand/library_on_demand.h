#pragma once

#include <mutex>

namespace tamsu::platform {

// A shared library that the start does not load: it is opened on the first call that needs it, so
// that its loading and binding are paid by that call and not before the first screen.
class LibraryOnDemand {
  public:
    // Constant: a library named at namespace scope is ready before any code runs.
    explicit constexpr LibraryOnDemand(char const* soname) : soname_(soname) {}

    // The address of `name` in the library; null when the library or the name cannot be had, the
    // reason written to the standard error once.
    void* symbol(char const* name);

    template <typename Function> Function* function(char const* name) {
        return reinterpret_cast<Function*>(symbol(name));
    }

  private:
    char const* soname_;
    std::once_flag opened_;
    void* handle_ = nullptr;
};

} // namespace tamsu::platform

// The body of a stand-in for the library's function `name`: the library's own definition called
// with the arguments, or `otherwise` where the library or the name is missing.
#define TAMSU_ON_DEMAND_CALL(library, name, otherwise, ...)                                                  \
    static auto* const real = (library).function<decltype(::name)>(#name);                                   \
    return real != nullptr ? real(__VA_ARGS__) : otherwise
