/*
 * Finds the file to run for a program name and builds a search path with conda's folders added.
 * Lookups accept only absolute PATH entries and regular files we may execute. The search for a
 * child tries the child's own PATH first, then the folder of our executable, then our PATH.
 */
#include "tamsu/platform/known_folders.h"
#include "tamsu/platform/program_lookup.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsu::platform {

namespace {

// Keeps empty entries: "/a::/b" gives "/a", "" and "/b", and an empty value gives one empty entry.
std::vector<std::string_view> path_entries(std::string_view path_value) {
    std::vector<std::string_view> entries;
    while (true) {
        auto const colon = path_value.find(':');
        entries.push_back(path_value.substr(0, colon));
        if (colon == std::string_view::npos)
            return entries;
        path_value.remove_prefix(colon + 1);
    }
}

} // namespace

// Folders usually carry the execute bit too, hence the check for a regular file.
bool is_executable_file(std::filesystem::path const& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> find_on_path_in(std::string_view name, std::string_view path_value) {
    if (name.empty() || name.find('/') != std::string_view::npos)
        return std::nullopt;
    for (std::string_view const entry : path_entries(path_value)) {
        // A relative entry names a folder of whichever folder the child starts in, such as a
        // workspace someone else made, while this look lands in ours.
        if (!entry.starts_with('/'))
            continue;
        auto candidate = std::filesystem::path(entry) / name;
        if (is_executable_file(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> find_on_path(std::string_view name) {
    char const* path_value = std::getenv("PATH");
    return find_on_path_in(name, path_value ? path_value : "");
}

std::optional<std::filesystem::path> find_sibling_exe(std::string_view name) {
    auto const executable = executable_path();
    if (!executable || !executable->has_parent_path())
        return std::nullopt;
    auto candidate = executable->parent_path() / name;
    std::error_code error;
    if (!std::filesystem::exists(candidate, error))
        return std::nullopt;
    return candidate;
}

std::optional<std::filesystem::path> find_program_for_child(std::string_view name,
                                                            std::string_view child_path_value) {
    // A name with a slash is already a path and is returned unchecked, so starting it may still
    // fail.
    if (name.find('/') != std::string_view::npos)
        return std::filesystem::path(name);
    if (auto found = find_on_path_in(name, child_path_value))
        return found;
    // find_sibling_exe only checks that the file exists, so whether it can be run is tested here.
    if (auto sibling = find_sibling_exe(name); sibling && is_executable_file(*sibling))
        return sibling;
    return find_on_path(name);
}

// Conda's folders go in front, and only those that exist and are not yet listed. With home /h,
// both /h/miniconda3/bin and /opt/conda/bin present and "/usr/bin" given, the result is
// "/h/miniconda3/bin:/opt/conda/bin:/usr/bin".
std::string augment_path(std::string_view path_value, std::optional<std::filesystem::path> const& home) {
    std::vector<std::filesystem::path> roots;
    if (home) {
        roots.push_back(*home / "anaconda3");
        roots.push_back(*home / "miniconda3");
    }
    roots.emplace_back("/opt/conda");

    std::vector<std::string_view> const existing = path_entries(path_value);
    std::string result;
    for (auto const& root : roots) {
        std::string const candidate = (root / "bin").string();
        if (std::find(existing.begin(), existing.end(), candidate) != existing.end())
            continue;
        std::error_code error;
        if (!std::filesystem::is_directory(candidate, error))
            continue;
        if (!result.empty())
            result += ':';
        result += candidate;
    }
    // Joining an empty value would leave a colon at the end, which shells read as the current
    // folder.
    if (!path_value.empty()) {
        if (!result.empty())
            result += ':';
        result += path_value;
    }
    return result;
}

std::string augmented_path_var() {
    char const* path_value = std::getenv("PATH");
    return augment_path(path_value ? path_value : "", home_dir());
}

} // namespace tamsu::platform
