#pragma once

#include "core/support/json.h"
#include "core/support/result.h"

#include <string>

namespace tamsu {

// The web image at `url` as the page receives it, from the desktop's bridge and the gateway
// alike: {"contentType", "base64"}.
Result<Json> web_image_answer(std::string const& url);

} // namespace tamsu
