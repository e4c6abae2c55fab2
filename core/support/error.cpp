#include "core/support/error.h"

#include <cerrno>
#include <cstring>

namespace tamsu {

std::string os_error_text(int error_number) {
    // strerror is not thread-safe; strerrordesc_np reads a constant table.
    char const* description = strerrordesc_np(error_number);
    std::string text = description ? description : "Unknown error";
    text += " (os error " + std::to_string(error_number) + ")";
    return text;
}

Error last_os_error() {
    return Error(os_error_text(errno));
}

} // namespace tamsu
