#pragma once

#include "core/environment/app_env.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// The texts that the application gives the agent as instructions, rewritten at every launch.

// The research assistant's standing instructions, written as RESEARCH_PROMPT.md.
std::string_view research_prompt();

// The managed Python environment, runtime/jupyter-env, when its interpreter is there.
std::optional<std::filesystem::path> jupyter_env_python(std::filesystem::path const& runtime_folder);

// What the agent needs to know about this computer, written as APP_INSTRUCTIONS.md; its Python
// bullet follows whether the managed environment exists.
std::string app_instructions_text(std::filesystem::path const& runtime_folder);

// Where APP_INSTRUCTIONS.md lives in the profile.
std::filesystem::path app_instructions_path(AppEnv const& env);

} // namespace tamsu
