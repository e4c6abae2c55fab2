#pragma once

#include <string_view>

namespace tamsu {

// The Content-Type for a front-end file. The bytes' signature decides for images and fonts, whose
// files are often misnamed; the name's extension decides for text, which a signature never
// types.
std::string_view asset_content_type(std::string_view path, std::string_view bytes);

} // namespace tamsu
