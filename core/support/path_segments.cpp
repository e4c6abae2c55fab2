/*
 * Cuts a path at each "/" and percent-encodes the pieces one at a time, so that the separators
 * themselves stay unencoded.
 */
#include "core/support/path_segments.h"

#include "core/support/percent_encoding.h"

namespace tamsu {

std::optional<std::string> PathSegments::next_split_field() {
    if (m_done)
        return std::nullopt;
    std::size_t const slash = m_rest.find('/');
    std::string_view const piece = m_rest.substr(0, slash);
    // The flag marks the end because an empty rest may still be a piece: "a/" yields "a", then "".
    if (slash == std::string_view::npos)
        m_done = true;
    else
        m_rest.remove_prefix(slash + 1);
    return percent_encode(piece);
}

std::string encode_path_segments(std::string_view path) {
    PathSegments segments(path);
    std::string joined;
    bool first = true;
    while (auto piece = segments.next_split_field()) {
        // A flag, since `joined` is still empty after the empty first piece of "/a".
        if (!first)
            joined.push_back('/');
        joined += *piece;
        first = false;
    }
    return joined;
}

} // namespace tamsu
