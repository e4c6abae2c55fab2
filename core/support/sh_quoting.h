#pragma once

#include <string>
#include <string_view>

namespace tamsu {

// `text` as one word for sh, inside single quotes; a single quote in it is closed, escaped and
// reopened. Also one word for the C shells, which take the same form.
std::string sh_quoted(std::string_view text);

} // namespace tamsu
