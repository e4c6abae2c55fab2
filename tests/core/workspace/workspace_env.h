#pragma once

#include "core/environment/app_env.h"
#include "tests/support/temp_dir.h"

#include <string_view>

namespace tamsu::testing {

// An application environment whose app data and Documents folders lie in a temporary folder.
struct WorkspaceEnv {
    TempDir dir;
    EnvState env = new_app_env(dir / "data", dir / "resources", dir / "Documents", "test");

    std::filesystem::path default_base() const { return dir / "Documents" / "Tamsu"; }

    // Writes one of the two location files of the runtime folder.
    void set_location(char const* file, std::string_view text) const {
        write_text(env->app_data_dir / "runtime" / file, text);
    }

    // Writes a project record as it would lie on disk.
    static void write_record(std::filesystem::path const& folder, std::string_view text) {
        write_text(folder / ".veyra" / "project.json", text);
    }
};

} // namespace tamsu::testing
