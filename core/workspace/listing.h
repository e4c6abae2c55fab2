#pragma once

#include "core/environment/app_env.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// Read-only views of a workspace tree: one folder for the file browser, the file an agent named,
// and the notebooks. All three hide dot names, "__pycache__" and "node_modules", never follow a
// link found in the tree, and give paths relative to the canonical root with "/" between names.

struct WorkspaceDirEntry {
    std::string path;
    std::string name;
    bool is_dir = false;
    // Bytes for a file; 0 for a folder and for a link.
    std::uint64_t size = 0;
    // Whole seconds since the Unix epoch; 0 before it.
    std::uint64_t modified = 0;
};

struct NotebookEntry {
    std::string path;
    std::uint64_t modified = 0;
};

Json to_json(WorkspaceDirEntry const& entry);
Json to_json(NotebookEntry const& entry);

// The folder `rel` inside `root`: folders first, then by lower-cased name.
Result<std::vector<WorkspaceDirEntry>> list_workspace_dir(std::filesystem::path const& root,
                                                          std::string_view rel);

// The file `query` names inside `root`, else the newest file of its last name found by the
// bounded walk; none when nothing matches or anything fails.
std::optional<std::string> find_workspace_file(std::filesystem::path const& root, std::string_view query);

// Every notebook that the bounded walk meets under the root scope, newest first.
Result<std::vector<NotebookEntry>> list_notebook_files(AppEnv const& env,
                                                       std::optional<std::string> const& scope);

} // namespace tamsu
