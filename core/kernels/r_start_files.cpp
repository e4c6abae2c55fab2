#include "core/kernels/r_start_files.h"

#include "core/workspace/folder_trust.h"

#include <string>

namespace tamsu {

bool folder_start_files_trusted(AppEnv const& env, std::filesystem::path const& folder) {
    // A folder whose agent configuration starts nothing counts as trusted for the agent without
    // the user's word; only a trust the user gave covers these files.
    std::error_code error;
    auto current = std::filesystem::weakly_canonical(folder, error);
    if (error)
        return false;
    while (true) {
        auto const trust = folder_agent_trust(env, current);
        if (trust.trusted && !trust.programs.empty())
            return true;
        if (current == current.root_path() || !current.has_parent_path())
            return false;
        current = current.parent_path();
    }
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
