#pragma once

#include "core/support/json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// The user's default web browser as the desktop names it.
struct UserBrowser {
    std::filesystem::path app_path;
    std::optional<std::string> command; // the desktop entry's Exec line
};

// The browser of the desktop entry `desktop_id` ("chromium.desktop"), looked for in the
// "applications" folder of each data folder in order; its program is the Exec line's first word,
// found on `path_value` when it has no folder. None when the entry or its program is missing.
std::optional<UserBrowser> user_browser_from_entry(std::string_view desktop_id,
                                                   std::vector<std::filesystem::path> const& data_dirs,
                                                   std::string_view path_value);

// The data folders of the freedesktop base directories: XDG_DATA_HOME (or ~/.local/share), then
// XDG_DATA_DIRS (or /usr/local/share and /usr/share).
std::vector<std::filesystem::path> desktop_data_dirs();

// What `xdg-settings get default-web-browser` answers, found in the desktop entries; none when
// the desktop has no default or the program cannot run.
std::optional<UserBrowser> detect_user_browser();

// {appPath, command}, or null.
Json user_browser_json(std::optional<UserBrowser> const& browser);

} // namespace tamsu
