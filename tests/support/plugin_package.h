#pragma once

#include <filesystem>

namespace tamsu::testing {

// Gives a configuration folder the plugin package that the agent server installs into each one it
// reads without it, from the npm registry: the copy that ships with the application instead.
void hold_plugin_package(std::filesystem::path const& folder);

} // namespace tamsu::testing
