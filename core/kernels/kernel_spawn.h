#pragma once

#include "core/environment/app_env.h"
#include "core/kernels/kernel_sessions.h"
#include "core/support/result.h"
#include "tamsu/platform/environment.h"

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tamsu {

// Starting a kernel: the bridge scripts in runtime/kernel, the interpreter, its environment.

// runtime/kernel, created with its parents.
Result<std::filesystem::path> kernel_dir(AppEnv const& env);

// Puts a bridge script into the kernel folder and gives its path. Checked at every start, so it
// always matches this build; it is replaced whole, and only when its text changed.
Result<std::filesystem::path> write_bridge_script(AppEnv const& env, std::string_view name,
                                                  std::string_view text);

// "r_cell_{16 hex digits}.R", from the key's stable text id.
std::string r_cell_file_name(std::string_view key);

// The first R front end among `candidates` that runs, or "no R found — ...".
Result<std::string> find_r_front_end(std::span<std::string const> candidates);

// Whether the locale that this process's environment selects for characters is a UTF-8 one.
bool has_utf8_locale(platform::Environment const& environment);

// The environment of an R kernel: ours with the child PATH, and a UTF-8 locale when ours is not
// one, since R escapes every character outside ASCII in a locale without UTF-8.
platform::Environment r_kernel_environment(platform::Environment environment, std::string const& path_value);

Result<std::shared_ptr<Kernel>> spawn_kernel(AppEnv const& env, KernelLanguage language,
                                             std::filesystem::path const& working_dir, std::string_view key);

} // namespace tamsu
