/*
 * Finds the program behind the user's default browser on a freedesktop desktop.
 * detect_user_browser asks xdg-settings for a desktop entry's name, and user_browser_from_entry
 * looks that name up in the data folders, takes the Exec line and resolves its first word to a
 * program. A failure at any step gives an empty result, which user_browser_json turns into null.
 */
#include "app/user_browser.h"

#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"

#include <cstdlib>

namespace tamsu {

namespace {

constexpr std::chrono::seconds xdg_settings_time_limit{5};

// The desktop's answer is a file name; anything that could lead elsewhere is not one.
bool is_desktop_id(std::string_view id) {
    // The id becomes part of a path, so "../x.desktop" is refused for its slash. ".desktop" is 8
    // characters long, hence a longer name is required.
    return id.ends_with(".desktop") && id.size() > 8 && id.find('/') == std::string_view::npos &&
           id.find('\0') == std::string_view::npos && !id.starts_with('.');
}

// The Exec value of the [Desktop Entry] group.
std::optional<std::string> exec_line(std::string_view entry) {
    bool in_main_group = false;
    while (!entry.empty()) {
        auto const end = entry.find('\n');
        std::string_view line = entry.substr(0, end);
        entry = end == std::string_view::npos ? std::string_view() : entry.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.starts_with('[')) {
            in_main_group = line == "[Desktop Entry]";
            continue;
        }
        // The prefix also matches longer keys, so the line counts only if "=" follows after
        // optional blanks: "Exec = firefox %u" gives "firefox %u". The first match wins.
        if (!in_main_group || !line.starts_with("Exec"))
            continue;
        auto const rest = trim_white_space(line.substr(4));
        if (rest.starts_with('='))
            return std::string(trim_white_space(rest.substr(1)));
    }
    return std::nullopt;
}

// A quoted program may contain spaces: for "/opt/a b/run" in quotes the closing quote is at index
// 13, so 12 characters are taken from index 1. An unclosed quote takes the rest, and a command
// without a space is returned whole.
std::string first_word(std::string_view command) {
    if (command.starts_with('"')) {
        auto const close = command.find('"', 1);
        return std::string(
            command.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    return std::string(command.substr(0, command.find(' ')));
}

} // namespace

std::optional<UserBrowser> user_browser_from_entry(std::string_view desktop_id,
                                                   std::vector<std::filesystem::path> const& data_dirs,
                                                   std::string_view path_value) {
    if (!is_desktop_id(desktop_id))
        return std::nullopt;
    // The first folder with a readable entry decides. If that entry has no Exec line or its
    // program is missing, later folders are not tried.
    for (auto const& dir : data_dirs) {
        auto const entry = read_file(dir / "applications" / desktop_id);
        if (!entry)
            continue;
        auto const text = decode_utf8_lossy(*entry);
        auto command = exec_line(text);
        if (!command)
            return std::nullopt;
        std::filesystem::path const program = first_word(*command);
        if (program.empty())
            return std::nullopt;
        // A program with a folder must exist as written; a bare name such as "chromium" is
        // searched on `path_value`. The error_code overload makes a failed test count as missing
        // instead of throwing.
        if (program.has_parent_path()) {
            std::error_code error;
            if (!std::filesystem::exists(program, error))
                return std::nullopt;
            return UserBrowser{program, std::move(command)};
        }
        auto const found = platform::find_on_path_in(program.native(), path_value);
        if (!found)
            return std::nullopt;
        return UserBrowser{*found, std::move(command)};
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> desktop_data_dirs() {
    std::vector<std::filesystem::path> dirs;
    char const* const data_home = std::getenv("XDG_DATA_HOME");
    char const* const home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is ignored and HOME is used in its place.
    if (data_home && *data_home == '/')
        dirs.emplace_back(data_home);
    else if (home && *home)
        dirs.push_back(std::filesystem::path(home) / ".local/share");
    char const* const data_dirs = std::getenv("XDG_DATA_DIRS");
    std::string_view rest = data_dirs && *data_dirs ? data_dirs : "/usr/local/share:/usr/share";
    // Empty and relative parts are skipped: "/a::b:/c" gives /a and /c. The order is kept, as it
    // sets which entry wins.
    while (!rest.empty()) {
        auto const end = rest.find(':');
        auto const dir = rest.substr(0, end);
        if (dir.starts_with('/'))
            dirs.emplace_back(dir);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return dirs;
}

std::optional<UserBrowser> detect_user_browser() {
    platform::ProcessOptions options;
    options.program = "xdg-settings";
    options.arguments = {"get", "default-web-browser"};
    auto const run = platform::run_captured(options, xdg_settings_time_limit);
    if (!run || !run->status.success())
        return std::nullopt;
    auto const answer = decode_utf8_lossy(run->stdout_text);
    // The program ends its answer with a newline, which would fail the ".desktop" ending test if
    // left in.
    auto const id = trim_white_space(answer);
    char const* const path = std::getenv("PATH");
    return user_browser_from_entry(id, desktop_data_dirs(), path ? path : "");
}

// No browser gives null as a whole; a browser without a command gives an object whose `command` is
// null.
Json user_browser_json(std::optional<UserBrowser> const& browser) {
    if (!browser)
        return nullptr;
    Json value = Json::object();
    value["appPath"] = platform_string_to_text(browser->app_path);
    value["command"] = browser->command ? Json(*browser->command) : Json(nullptr);
    return value;
}

} // namespace tamsu
