#pragma once

#include <string>
#include <string_view>

namespace tamsu {

// The token in the preview addresses of one root (its code), drawn from the server's secret. A
// page previewed from one root can read its own address, and with it only its own root's token:
// the secret and the other roots' tokens cannot be worked out from it.
std::string preview_root_token(std::string_view secret, std::string_view code);

} // namespace tamsu
