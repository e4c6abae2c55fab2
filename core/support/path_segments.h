#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// The pieces of a relative path between its "/" separators, each percent-encoded for a URL path:
// only ASCII letters, digits and "-._~" stand as they are; every other byte, a backslash and a
// non-ASCII byte included, becomes "%" and two upper-case hex digits. Empty pieces are yielded
// too, so joining the pieces with "/" keeps the path's shape.
class PathSegments {
  public:
    explicit PathSegments(std::string_view path) : m_rest(path) {}

    // The next encoded piece; none after the last.
    std::optional<std::string> next_split_field();

  private:
    std::string_view m_rest;
    bool m_done = false;
};

// Every piece of `path`, encoded and joined with "/".
std::string encode_path_segments(std::string_view path);

} // namespace tamsu
