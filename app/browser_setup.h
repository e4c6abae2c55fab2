#pragma once

#include "core/jupyter/uv_runner.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamsu {

// A Chromium-family browser installed on this computer.
struct DetectedBrowser {
    std::filesystem::path path;
    std::string kind; // "chrome", "edge" or "brave"
};

// The first browser found: the usual install places under `root` in a fixed order (every Chrome
// and Chromium before Edge, Edge before Brave), then the same names on `path_value`.
std::optional<DetectedBrowser> detect_chrome(std::filesystem::path const& root, std::string_view path_value);
// {path, kind}, or null.
Json detected_browser_json(std::optional<DetectedBrowser> const& browser);

// agent-browser beside our executable; the error is the system's text when our folder is unknown.
Result<std::filesystem::path> agent_browser_sidecar();

// agent-browser's download of the browser it drives, its output lines sent as progress of the
// task "browser". A run silent for `stall_limit` is killed.
struct BrowserInstall {
    std::filesystem::path program;
    std::vector<std::pair<std::string, std::string>> environment;
    std::chrono::milliseconds stall_limit = std::chrono::minutes(10);
};
Result<void> install_agent_browser_browser(BrowserInstall const& install, ProgressSink const& progress);

// Closes every browser of the app's agent-browser namespace.
Result<void> close_agent_browser_sessions(std::filesystem::path const& program);

// agent-browser's browser profiles, [{directory, name}]; empty when it does not give a readable
// document of them.
Result<Json> list_agent_browser_profiles(std::filesystem::path const& program);
Json parse_profiles_document(std::string_view output);

} // namespace tamsu
