#pragma once

#include "core/environment/app_env.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// Skills are folders holding a SKILL.md whose frontmatter names them. They lie in the profile's
// skills folder (deployed at every launch, read-only), its user folder skills/user, and the
// workspace's .opencode/skills; only the last two may be edited.

// The largest skill file shown or saved: 2 MiB.
inline constexpr std::uintmax_t max_skill_file_bytes = 2 * 1024 * 1024;

std::filesystem::path user_skills_dir(AppEnv const& env);

// 1 to 64 ASCII letters, digits, "-", "_" and ".", not starting with ".".
std::optional<std::string> is_valid_skill_name(std::string_view text);

// The first valid `name:` of the text's frontmatter block.
std::optional<std::string> split_skill_frontmatter(std::string_view text);

struct SkillLocation {
    std::filesystem::path file;
    bool editable = false;
};

// Where a SKILL.md really lies, links resolved; refused outside the skill folders.
Result<SkillLocation> resolve_skill_location(AppEnv const& env, std::string_view location);

// {"content", "editable"}.
Result<Json> read_skill_file(AppEnv const& env, std::string_view location);
// Saves an editable skill under the same name and relaunches a running agent server.
Result<void> save_skill_file(EnvState const& env, std::string_view location, std::string_view content);
// Installs a pasted SKILL.md as a user skill named by its frontmatter: the name.
Result<std::string> install_user_skill(EnvState const& env, std::string_view text);

// Folder names of the workspace's skill folders, in listing order.
Result<std::vector<std::string>> list_workspace_skill_names(AppEnv const& env);
// Moves the workspace's skill folders not named in `known` into the user skills: the names moved.
Result<std::vector<std::string>> adopt_workspace_skill_folders(EnvState const& env,
                                                               std::vector<std::string> const& known);

} // namespace tamsu
