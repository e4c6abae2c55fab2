#include "core/support/path_text.h"

#include "core/support/utf8.h"

namespace tamsu {

std::string platform_string_to_text(std::filesystem::path const& path) {
    return decode_utf8_lossy(path.native());
}

} // namespace tamsu
