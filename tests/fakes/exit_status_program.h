#pragma once

#include "tests/support/temp_dir.h"

#include <filesystem>
#include <string_view>

namespace tamsu::testing {

// A shell script at `path` that exits with `status`: it stands in for Python interpreters (and
// other programs) installed in places a test machine does not have, such as conda folders or a
// managed environment, which pass or fail the `--version` probe by their exit status alone.
inline void write_program(std::filesystem::path const& path, int status) {
    write_text(path, "#!/bin/sh\nexit " + std::to_string(status) + "\n");
    std::filesystem::permissions(path, std::filesystem::perms(0755));
}

} // namespace tamsu::testing
