#include "app/desktop.h"

#include <cstdio>

namespace tamsu {

int run_desktop() {
    std::fputs("Tamsu: the desktop window is not built yet\n", stderr);
    return 1;
}

} // namespace tamsu
