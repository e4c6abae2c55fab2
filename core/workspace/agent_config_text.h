#pragma once

#include "core/support/json.h"
#include "core/support/result.h"
#include "tamsu/platform/environment.h"

#include <filesystem>
#include <string>

namespace tamsu {

// One configuration file of a folder, read as the agent server reads it: `{env:NAME}` becomes the
// variable's value in the server's `variables`, then every `{file:path}` that no `//` on its line comes
// before becomes that file's trimmed content (relative to the configuration's folder, `~/` to the home
// folder), escaped as JSON string text; the result is JSON with comments. Regular files only, each within a
// size limit. An error where the server could read it otherwise than we do, or not at all: the file or a
// named one missing, unreadable or too large, a value that could change the text's shape, a text that is not
// an object. Every byte read, the named files too, is appended to `read`, so that a change to any of them is
// seen.
Result<Json> read_agent_config_file(std::filesystem::path const& file, platform::Environment const& variables,
                                    std::string& read);

} // namespace tamsu
