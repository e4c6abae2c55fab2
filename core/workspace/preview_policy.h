#pragma once

#include <string>

namespace tamsu {

// Whether a previewed file's scripts run (in an origin of their own) or not at all.
enum class PreviewScripts { Run, Blocked };

// The Content-Security-Policy of a workspace file that a page shows: it draws from its own answer
// and sends nothing, to no address (no image, style, font, fetch, form or frame of its own), in a
// sandbox without our origin.
std::string previewed_file_policy(PreviewScripts scripts);

} // namespace tamsu
