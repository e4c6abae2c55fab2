#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// The memory file that applies to every project: MEMORY.md in the profile's configuration folder.
std::filesystem::path global_memory_path(AppEnv const& env);

// The memory file of a scope: "global", or "project" with the project's folder (its AGENTS.md).
Result<std::filesystem::path> memory_file_path(AppEnv const& env, std::string_view scope,
                                               std::optional<std::string_view> directory);

// The file's text; a missing file reads as empty, one that cannot be read as UTF-8 text is an error.
Result<std::string> read_memory_file(AppEnv const& env, std::string_view scope,
                                     std::optional<std::string_view> directory);

// Replaces the file with `text`; a blank text deletes it. A file that cannot be read as UTF-8
// text is left as it is, with the error of reading it.
Result<void> write_memory_file(AppEnv const& env, std::string_view scope,
                               std::optional<std::string_view> directory, std::string_view text);

// Adds the trimmed note after one blank line. A blank note changes nothing. The file is replaced
// whole, so an unreadable file is an error rather than something to overwrite.
Result<void> append_memory_file(AppEnv const& env, std::string_view scope,
                                std::optional<std::string_view> directory, std::string_view text);

} // namespace tamsu
