#include "core/kernels/r_start_files.h"

#include "core/workspace/folder_trust.h"

namespace tamsu {

bool folder_start_files_trusted(AppEnv const& env, std::filesystem::path const& folder) {
    // Only a trust the user gave this very folder, for what it holds now, covers its start files:
    // one given a folder above it was for what that one showed.
    return folder_trusted_itself(env, folder);
}

platform::Environment r_start_files_from_home(platform::Environment environment,
                                              std::optional<std::filesystem::path> const& home) {
    // R takes a variable set to the empty text as "no such file".
    for (auto const& [variable, file] :
         {std::pair{"R_PROFILE_USER", ".Rprofile"}, std::pair{"R_ENVIRON_USER", ".Renviron"}}) {
        if (environment.get(variable))
            continue;
        environment.set(variable, home ? (*home / file).string() : std::string());
    }
    return environment;
}

} // namespace tamsu
