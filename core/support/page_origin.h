#pragma once

#include <string_view>

namespace tamsu {

// The origin the desktop window serves our page on. The loopback servers answer cross-origin reads
// for it alone, so that a frame in the window (a document of another origin) cannot read them.
inline constexpr std::string_view desktop_page_origin = "tamsu://localhost";

} // namespace tamsu
