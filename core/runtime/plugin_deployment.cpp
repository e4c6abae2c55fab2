/*
 * Brings shipped plugins into the profile folder before a launch. The single-file plugins are
 * looked up among the resources and copied over. The goal plugin first has its npm dependencies
 * aligned: if the profile already declares and holds the shipped version, only the version marker
 * is refreshed, otherwise the dependency tree is copied, checked again and then marked. Inner
 * steps return errors as results, and the public functions print them and answer none.
 */
#include "core/runtime/plugin_deployment.h"

#include "core/environment/runtime_paths.h"
#include "core/runtime/goal_plugin_packages.h"
#include "core/runtime/profile_resources.h"
#include "core/support/files.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

#include <cstdio>
#include <string>

namespace tamsu {

namespace {

using std::filesystem::path;

constexpr char const* version_marker = ".opencode-plugin-version";

// Looks at the entry itself without following links, so a dangling symlink counts as present and
// is not treated as a free place to copy to.
bool entry_exists(path const& candidate) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(candidate, ignored));
}

// Copies `source` into the profile's configuration folder; a failed copy is reported as
// "<label>: <error>", while a folder that cannot be created passes silently.
std::optional<path> copy_into_profile(AppEnv const& env, path const& source, std::string const& label) {
    path const folder = profile_config_dir(env);
    if (!create_folders(folder))
        return std::nullopt;
    path const destination = folder / source.filename();
    if (auto copied = copy_file_over(source, destination); !copied) {
        std::fprintf(stderr, "%s: %s\n", label.c_str(), copied.error().text().c_str());
        return std::nullopt;
    }
    return destination;
}

std::optional<path> deploy_single_file(AppEnv const& env, path const& relative, std::string const& label) {
    auto const source = resource_path_if_exists(env, relative);
    if (!source || !is_file(*source))
        return std::nullopt;
    return copy_into_profile(env, *source, label);
}

// The shipped marker is the reference for all version comparisons below. An absent or blank one is
// an error, since no profile could be checked against it.
Result<std::string> shipped_plugin_version(path const& shipped) {
    auto const text = read_file(shipped / version_marker);
    if (!text || !is_valid_utf8(*text))
        return Error("bundled goal plugin dependencies are missing");
    std::string_view const version = trim_white_space(*text);
    if (version.empty())
        return Error("bundled OpenCode plugin version is empty");
    return std::string(version);
}

// Whether the profile's declared and installed plugin versions are both `version`.
bool profile_declares_and_holds(path const& profile, std::string const& version) {
    // Both sides must agree: package.json may carry a range sign, as "^1.4.0" for 1.4.0, but the
    // installed version has to be equal. A version that cannot be read is none and never equal, so
    // it leads to an update.
    auto const spec = plugin_dependency_spec(profile / "package.json");
    return spec && dependency_spec_matches(version, *spec) &&
           installed_plugin_version(profile / "node_modules") == version;
}

Result<void> write_version_marker(path const& profile, std::string const& version) {
    return write_file_durably(profile / version_marker, version + "\n");
}

// Copies the shipped dependency tree into the profile, keeping a package.json and a lock that the
// user extended with dependencies of their own.
Result<void> update_profile_tree(path const& shipped, path const& profile) {
    // The shipped tree is checked in full before anything in the profile changes, so an incomplete
    // bundle cannot leave a half-updated profile.
    if (!is_file(shipped / "package.json") || !is_file(shipped / "package-lock.json") ||
        !is_folder(shipped / "node_modules"))
        return Error("bundled OpenCode plugin dependency tree is incomplete");
    TRY(create_folders(profile));
    // The packages come before the files that declare them, so if this copy fails, package.json
    // and the lock still hold their earlier content.
    TRY(copy_resource_tree(shipped / "node_modules", profile / "node_modules"));

    if (!entry_exists(profile / "package.json")) {
        TRY(copy_file_over(shipped / "package.json", profile / "package.json"));
    } else {
        // An existing package.json is edited, not replaced: only the plugin's spec is taken from
        // the shipped file, and the user's other dependencies stay.
        auto const spec = plugin_dependency_spec(shipped / "package.json");
        if (!spec)
            return Error("bundled goal plugin declares no OpenCode plugin dependency");
        TRY(set_plugin_dependency(profile / "package.json", *spec));
    }

    path const lock = profile / "package-lock.json";
    // A lock that lists further dependencies, or cannot be read, stays as it is; only a missing or
    // plugin-only lock is replaced.
    if (!entry_exists(lock) || lock_declares_only_plugin(lock))
        TRY(copy_file_over(shipped / "package-lock.json", lock));
    // Needed again after the caller's own strip, because a package.json just copied from the
    // bundle may bring entry points with it.
    return strip_package_entry_points(profile / "package.json");
}

Result<void> update_goal_plugin_dependencies(path const& shipped, path const& profile) {
    std::string const version = TRY(shipped_plugin_version(shipped));
    // Runs before the version check, so entry points are removed even from a profile that needs no
    // update. A package.json that does not parse stops the deployment here, before any copying.
    TRY(strip_package_entry_points(profile / "package.json"));
    // The files on disk decide, not the marker: a stale marker over matching versions is just
    // rewritten, and a correct marker does not hide a missing lock or a wrong version.
    if (profile_declares_and_holds(profile, version) && is_file(profile / "package-lock.json")) {
        auto const marker = read_file(profile / version_marker);
        if (marker && is_valid_utf8(*marker) && trim_white_space(*marker) == version)
            return {};
        return write_version_marker(profile, version);
    }
    TRY(update_profile_tree(shipped, profile));
    // Reads the versions back from the profile after the copy, so the marker is written only once
    // both really match.
    if (!profile_declares_and_holds(profile, version))
        return Error("OpenCode plugin dependency version does not match the bundled runtime");
    return write_version_marker(profile, version);
}

} // namespace

std::optional<path> deploy_goal_plugin(AppEnv const& env) {
    auto const shipped = resource_path_if_exists(env, "goal-plugin");
    if (!shipped || !is_folder(*shipped) || !is_file(*shipped / "goal-plugin.server.js"))
        return std::nullopt;
    // Dependencies come first: if they cannot be aligned, the plugin file is not copied and the
    // caller gets no path to list.
    if (auto updated = update_goal_plugin_dependencies(*shipped, profile_config_dir(env)); !updated) {
        std::fprintf(stderr, "failed to deploy goal plugin dependencies: %s\n",
                     updated.error().text().c_str());
        return std::nullopt;
    }
    return copy_into_profile(env, *shipped / "goal-plugin.server.js", "failed to deploy goal plugin");
}

std::optional<path> deploy_browser_guard(AppEnv const& env) {
    return deploy_single_file(env, "browser-plugin/browser-guard.ts",
                              "failed to deploy browser guard plugin");
}

std::optional<path> deploy_plugin_file(AppEnv const& env, std::string_view folder, std::string_view file) {
    return deploy_single_file(env, path(folder) / file, "failed to deploy " + std::string(file));
}

} // namespace tamsu
