#pragma once

#include "core/environment/app_env.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// Putting content into a workspace and taking one file out of it. No write ever replaces a file
// that an add did not name, and no write leaves its root through a link.

// One pick of an add: a file copied under a free name, a file already inside the workspace named by
// its path relative to it, or a pick left out, named as it was given, with the reason.
struct AddedFileEntry {
    std::string name;
    bool copied = false;
    std::optional<std::string> left_out;
};

Json to_json(AddedFileEntry const& entry);

// The first of "name", "stem-1.ext", "stem-2.ext", ... at which nothing exists in `folder`. The
// extension starts at the last dot, unless that dot begins the name.
std::string unique_workspace_name(std::filesystem::path const& folder, std::string_view name);

// Writes `content` to the plain relative `path` inside the root scope, creating missing folders
// and replacing an existing file whole.
Result<void> write_relative_file(AppEnv const& env, std::string_view path, std::string_view content,
                                 std::optional<std::string> const& root);

// Create a new file in the active workspace under the free name of the last name of `filename`;
// each gives the name used.
Result<std::string> write_named_text_file(AppEnv const& env, std::string_view filename,
                                          std::string_view content);
Result<std::string> write_named_binary_file(AppEnv const& env, std::string_view filename,
                                            std::string_view base64);

// Copies the listed files into the active workspace under free names; files already inside the
// workspace are named, not copied, and folders, missing paths and what is no regular file are
// left out, each with its reason.
Result<std::vector<AddedFileEntry>> copy_paths_into_workspace(AppEnv const& env,
                                                              std::span<std::string const> paths);

// The same for a workspace folder that the caller gives, as read after a file dialog closed.
Result<std::vector<AddedFileEntry>> add_picked_files(WorkspaceHooks const& hooks,
                                                     std::filesystem::path const& workspace,
                                                     std::span<std::string const> paths);

// Deletes the file of this bare name from the active workspace folder.
Result<void> delete_workspace_file(AppEnv const& env, std::string_view name);

} // namespace tamsu
