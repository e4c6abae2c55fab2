#pragma once

#include "core/support/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// The npm files through which the goal plugin's dependency "@opencode-ai/plugin" is kept in step
// with the version shipped beside it. Every rewrite keeps the members it does not know, in
// their order, and a file that does not parse is never overwritten.

// Removes the entry points "main" and "exports" from the profile's package.json, which is there
// only to declare dependencies. A missing or unreadable file is fine as it is.
Result<void> strip_package_entry_points(std::filesystem::path const& package_json);

// The text of dependencies."@opencode-ai/plugin" in a package.json.
std::optional<std::string> plugin_dependency_spec(std::filesystem::path const& package_json);

// The version of the "@opencode-ai/plugin" package installed in a node_modules folder.
std::optional<std::string> installed_plugin_version(std::filesystem::path const& node_modules);

// Whether a package-lock.json's root package depends on nothing but "@opencode-ai/plugin", so
// that the shipped lock may replace it; false for a file that cannot be read.
bool lock_declares_only_plugin(std::filesystem::path const& package_lock);

// Sets dependencies."@opencode-ai/plugin" of a package.json to `spec`, keeping every other
// dependency.
Result<void> set_plugin_dependency(std::filesystem::path const& package_json, std::string_view spec);

// Whether a dependency spec names exactly `version`, allowing a leading "^", "~", "<", "=", ">",
// "v" or blanks; ranges, wildcards and alternatives do not match.
bool dependency_spec_matches(std::string_view version, std::string_view spec);

} // namespace tamsu
