#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tamsu::platform {

// The local paths among the URIs of a drop ("text/uri-list"): file URIs of this machine only, as
// UTF-8. Other URIs, file URIs naming another host and paths that are not UTF-8 are left out; a
// path put into another text would name another file.
std::vector<std::string> dropped_paths(std::vector<std::string> const& uris);

} // namespace tamsu::platform
