/*
 * Builds a single-quoted shell word, so it's becomes 'it'\''s' and empty text becomes ''.
 */
#include "core/support/sh_quoting.h"

namespace tamsu {

std::string sh_quoted(std::string_view text) {
    std::string quoted = "'";
    for (char const c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

} // namespace tamsu
