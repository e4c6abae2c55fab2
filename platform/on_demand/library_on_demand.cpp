/*
 * Opens the library once, whichever thread asks first, and looks names up in that handle; a failed
 * open leaves the handle null, so later lookups return null with no new attempt.
 */
#include "library_on_demand.h"

#include <cstdio>
#include <dlfcn.h>

namespace tamsu::platform {

void* LibraryOnDemand::symbol(char const* name) {
    std::call_once(opened_, [this] {
        handle_ = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr)
            std::fprintf(stderr, "tamsu: %s cannot be loaded (%s); what needs it fails\n", soname_,
                         ::dlerror());
    });
    if (handle_ == nullptr)
        return nullptr;
    // Searching by handle finds the library's definition and not the program's own function of the
    // same name.
    void* const found = ::dlsym(handle_, name);
    if (found == nullptr)
        std::fprintf(stderr, "tamsu: %s has no %s; what needs it fails\n", soname_, name);
    return found;
}

} // namespace tamsu::platform
