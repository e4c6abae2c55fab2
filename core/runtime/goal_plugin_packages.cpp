/*
 * Reads and edits the npm files that declare, lock and install the plugin package. The functions
 * that only ask a question turn a missing or malformed file into none or false, while the two that
 * rewrite package.json report a parse failure and leave the file alone. Both rewriters skip the
 * write when nothing would change, so repeated calls do not reformat the user's file. No state is
 * kept between calls; each one reads the disk again.
 */
#include "core/runtime/goal_plugin_packages.h"

#include "core/config/agent_config_file.h"
#include "core/support/files.h"
#include "core/support/json.h"
#include "core/support/path_text.h"
#include "core/support/unicode_text.h"

namespace tamsu {

namespace {

constexpr std::string_view plugin_package = "@opencode-ai/plugin";

// npm accepts a repeated key and keeps its last value, so the same is done here.
Result<Json> parse_package_file(std::filesystem::path const& path, std::string_view text) {
    auto root = parse_json(text, DuplicateKeys::KeepLast);
    if (!root)
        return Error(platform_string_to_text(path) + " is not readable JSON (" + root.error().text() +
                     ") \u2014 left as it is");
    if (!root->is_object())
        return Error(platform_string_to_text(path) + " is not a JSON object");
    return root;
}

// For callers that only need an answer: a file that is missing and one that does not parse both
// give none, and the reason is dropped.
std::optional<Json> read_json_file(std::filesystem::path const& path) {
    auto const text = read_file(path);
    if (!text)
        return std::nullopt;
    auto root = parse_json(*text, DuplicateKeys::KeepLast);
    if (!root)
        return std::nullopt;
    return std::move(*root);
}

std::optional<std::string> string_member(Json const& object, std::string_view name) {
    if (!object.is_object())
        return std::nullopt;
    auto const found = object.find(name);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace

Result<void> strip_package_entry_points(std::filesystem::path const& package_json) {
    auto const text = read_file(package_json);
    if (!text)
        return {};
    Json root = TRY(parse_package_file(package_json, *text));
    // Without either member the file is not written, which keeps its own formatting.
    if (!root.contains("main") && !root.contains("exports"))
        return {};
    remove_member(root, "main");
    remove_member(root, "exports");
    return write_file_durably(package_json, to_pretty_json(root) + "\n");
}

std::optional<std::string> plugin_dependency_spec(std::filesystem::path const& package_json) {
    auto const root = read_json_file(package_json);
    if (!root || !has_member(*root, "dependencies"))
        return std::nullopt;
    return string_member((*root)["dependencies"], plugin_package);
}

std::optional<std::string> installed_plugin_version(std::filesystem::path const& node_modules) {
    auto const root = read_json_file(node_modules / plugin_package / "package.json");
    if (!root)
        return std::nullopt;
    return string_member(*root, "version");
}

bool lock_declares_only_plugin(std::filesystem::path const& package_lock) {
    auto const root = read_json_file(package_lock);
    if (!root)
        return false;
    Json const* level = &*root;
    // Walks down one level per name to the root package's entry. A level that is absent means no
    // dependencies are declared there, so nothing of the user's could be lost and the answer is
    // true.
    for (std::string_view const name : {"packages", ""}) {
        if (!has_member(*level, name))
            return true;
        level = &level->at(std::string(name));
    }
    if (!has_member(*level, "dependencies"))
        return true;
    Json const& dependencies = level->at("dependencies");
    // An unexpected shape counts as the user's own content, so the lock is not offered for
    // replacement.
    if (!dependencies.is_object())
        return false;
    for (auto const& [name, spec] : dependencies.items()) {
        if (name != plugin_package)
            return false;
    }
    return true;
}

Result<void> set_plugin_dependency(std::filesystem::path const& package_json, std::string_view spec) {
    auto const text = TRY(read_file(package_json));
    Json root = TRY(parse_package_file(package_json, text));
    if (has_member(root, "dependencies") && !root["dependencies"].is_object())
        return Error(platform_string_to_text(package_json) + " has a \"dependencies\" that is not an object");
    // A missing or non-text entry gives none, which never equals a spec, so it falls through to
    // the write. Only an identical spec skips it.
    if (string_member(root.value("dependencies", Json::object()), plugin_package) == spec)
        return {};
    // Indexing creates "dependencies" when it is absent. The check above has ruled out a value of
    // another type, on which this indexing would fail.
    root["dependencies"][std::string(plugin_package)] = spec;
    return write_file_durably(package_json, to_pretty_json(root) + "\n");
}

bool dependency_spec_matches(std::string_view version, std::string_view spec) {
    spec = trim_white_space(spec);
    // Drops leading operators and blanks, then compares the whole remainder: "^1.4.0" and ">=
    // 1.4.0" both match version 1.4.0, but ">=1.4.0 <2" leaves "1.4.0 <2" and does not. A spec
    // made only of such characters becomes empty.
    auto const bare = spec.find_first_not_of("^~<=>v \t");
    spec.remove_prefix(bare == std::string_view::npos ? spec.size() : bare);
    return spec == version;
}

} // namespace tamsu
