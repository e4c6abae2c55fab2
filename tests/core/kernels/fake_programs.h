#pragma once

#include "tests/support/temp_dir.h"

#include <filesystem>
#include <string_view>

namespace tamsu::testing {

// A shell script at `path` that exits with `status`, standing in for an interpreter that runs or
// fails its version probe.
inline void write_program(std::filesystem::path const& path, int status) {
    write_text(path, "#!/bin/sh\nexit " + std::to_string(status) + "\n");
    std::filesystem::permissions(path, std::filesystem::perms(0755));
}

} // namespace tamsu::testing
