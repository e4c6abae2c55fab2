#pragma once

#include "core/environment/app_env.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// The project record, kept as .veyra/project.json in the project folder. A record with
// "sourcePath" makes its folder a pointer to a folder elsewhere that holds the files.
struct ProjectMeta {
    std::string id;
    std::string name;
    std::optional<std::string> description;
    // Milliseconds since the Unix epoch.
    std::uint64_t created_at = 0;
    std::uint32_t version = 0;
    std::optional<std::string> source_path;
    std::optional<std::string> imported_from;
    std::optional<bool> pinned;
};

// The first record of a new project: a fresh id, created now, version 1.
ProjectMeta new_project_meta(std::string name);

// One project as the front end and the gateway see it.
struct ProjectEntry {
    std::string id;
    std::string name;
    std::optional<std::string> description;
    std::uint64_t created_at = 0;
    // The working folder as text.
    std::string path;
    bool imported = false;
    std::optional<std::string> imported_from;
    std::optional<std::string> import_mode;
    bool pinned = false;
};

enum class PinState { Unpinned, Pinned };

Json to_json(ProjectEntry const& entry);

// The record of `folder`; none when the file is missing or does not hold exactly one record.
std::optional<ProjectMeta> read_project_meta(std::filesystem::path const& folder);

// Replaces the record of `folder`, creating its data folder as needed.
Result<void> write_project_meta(std::filesystem::path const& folder, ProjectMeta const& meta);

// The subfolders of base/projects, then those of base itself, that hold a readable record, in
// the order the system lists them.
std::vector<std::filesystem::path> list_project_dirs(std::filesystem::path const& base);

// The first of `folders` whose record has exactly this id.
std::optional<std::filesystem::path> find_project_dir(std::span<std::filesystem::path const> folders,
                                                      std::string_view id);

// A project found by id in the base folder, with its record.
struct FoundProject {
    std::filesystem::path base;
    std::filesystem::path folder;
    ProjectMeta meta;
};

// The first listed project folder with this id and its record; "project not found" or "not a
// project folder".
Result<FoundProject> find_project(AppEnv const& env, std::string_view id);

ProjectEntry project_entry(ProjectMeta const& meta, std::filesystem::path const& folder);

// The projects of the base folder ordered by their lower-cased names; pointers whose folder has
// gone are left out.
Result<std::vector<ProjectEntry>> list_projects_core(AppEnv const& env);

Result<void> rename_project_core(AppEnv const& env, std::string_view id, std::string_view name);

Result<void> pin_project_core(AppEnv const& env, std::string_view id, PinState state);

} // namespace tamsu
