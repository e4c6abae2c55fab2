#pragma once

#include "core/environment/app_env.h"

#include <filesystem>
#include <optional>

namespace tamsu {

// What a previewed file is served through, and what no preview serves. A previewed page reaches
// what its root holds by the root's token, so the root is the least folder that makes sense of it.

// The root of a file (canonical): its project's or session's folder in the base folder, else the
// active workspace when that holds neither the base folder nor the application's data, else the
// file's own folder.
std::filesystem::path narrowest_preview_root(AppEnv const& env, std::filesystem::path const& file);

// Whether a preview may serve a file (canonical): nothing of the application's data folder, no
// repository's ".git" and no workspace's data folder, whatever the root.
bool preview_may_serve(AppEnv const& env, std::filesystem::path const& file);
// The same with the data folder's name (canonical) already known, none when there is none.
bool preview_may_serve(std::optional<std::filesystem::path> const& data_folder,
                       std::filesystem::path const& file);

} // namespace tamsu
