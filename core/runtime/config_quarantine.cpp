/*
 * Sets aside a configuration file the agent server could not start on and leaves word of it for
 * later. The quarantine step judges the file's bytes, renames it, writes an empty object in its
 * place and stores the new path in a notice file. The take step reads that notice back and deletes
 * it, so the two share only the notice's location. The notice holds one path, so a second
 * quarantine before it is taken replaces the first.
 */
#include "core/runtime/config_quarantine.h"

#include "core/config/agent_config_file.h"
#include "core/runtime/debug_log.h"
#include "core/support/clock.h"
#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

#include <cstdio>

namespace tamsu {

namespace {

std::optional<std::string> read_utf8_file(std::filesystem::path const& path) {
    auto content = read_file(path);
    if (!content || !is_valid_utf8(*content))
        return std::nullopt;
    return std::move(*content);
}

} // namespace

std::optional<std::filesystem::path>
quarantine_config_file(AppEnv const& env, std::filesystem::path const& folder, std::string_view file_name) {
    std::filesystem::path const file = folder / file_name;
    // Bytes that are not UTF-8 stop the agent server as surely as a syntax error does.
    auto const content = read_file(file);
    if (!content)
        return std::nullopt;
    // The order matters: trimming and parsing only see text already known to be UTF-8. A blank
    // file counts as usable and stays where it is.
    if (is_valid_utf8(*content) && (trim_white_space(*content).empty() || parse_agent_config(*content)))
        return std::nullopt;

    std::string name = file.filename().string();
    if (name.empty() || !is_valid_utf8(name))
        name = "opencode.json";
    std::filesystem::path const quarantined =
        folder / (name + ".broken-" + std::to_string(epoch_milliseconds()));
    // Renaming comes before the rebuild, so the original bytes survive under the new name. If the
    // rename fails, nothing has been written yet and the file stays untouched.
    if (std::rename(file.c_str(), quarantined.c_str()) != 0)
        return std::nullopt;

    (void)write_file_atomic(file, "{}\n");
    std::string const quarantined_text = platform_string_to_text(quarantined);
    (void)write_file_atomic(config_quarantine_path(env.app_data_dir), quarantined_text);
    append_runtime_log(env, "[config] unreadable config moved to " + quarantined_text +
                                " and rebuilt \u2014 the runtime would not start on it");
    return quarantined;
}

std::filesystem::path config_quarantine_path(std::filesystem::path const& app_data_dir) {
    return app_data_dir / "runtime" / "config-quarantine.txt";
}

std::optional<std::string> take_quarantine_notice(AppEnv const& env) {
    std::filesystem::path const notice = config_quarantine_path(env.app_data_dir);
    auto const text = read_utf8_file(notice);
    if (!text)
        return std::nullopt;
    std::error_code ignored;
    // Removed before the blank check, so a blank notice is used up too. A failed removal is
    // ignored, and the same notice can then be returned again.
    std::filesystem::remove(notice, ignored);
    std::string_view const trimmed = trim_white_space(*text);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

} // namespace tamsu
