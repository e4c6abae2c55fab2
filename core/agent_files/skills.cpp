/*
 * Finds, reads, saves, installs and adopts SKILL.md files under two roots: the profile's skills
 * folder, whose user subfolder is editable, and the active workspace's .opencode/skills. Reading
 * and saving both pass the location through resolve_skill_location, which decides whether the file
 * is acceptable and whether it may be edited. Saving and installing take a skill's identity from
 * its frontmatter, while listing and adopting go by folder name. Operations that change skills
 * touch the files first and then call relaunch_runtime_if_running, so an error from the relaunch
 * leaves the files already changed.
 */
#include "core/agent_files/skills.h"

#include "core/environment/runtime_paths.h"
#include "core/runtime/profile_resources.h"
#include "core/runtime/runtime_lifecycle.h"
#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "core/workspace/locations.h"

#include <algorithm>
#include <cstdio>

namespace tamsu {

namespace fs = std::filesystem;

namespace {

fs::path profile_skills_dir(AppEnv const& env) {
    return profile_config_dir(env) / "skills";
}

fs::path workspace_skills_root(fs::path const& workspace) {
    return workspace / ".opencode" / "skills";
}

// A folder that does not exist gives nullopt, because fs::canonical fails on it; lies_within then
// treats that root as containing nothing.
std::optional<fs::path> canonical_or_none(fs::path const& path) {
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    if (error)
        return std::nullopt;
    return canonical;
}

// Compares whole components, so skills-old is not inside skills.
bool lies_within(fs::path const& path, std::optional<fs::path> const& root) {
    if (!root)
        return false;
    // The four-iterator form stops at the shorter path, so a path above the root is not read past
    // its end. root_end reaches the end only when the whole root matched; a path equal to the root
    // counts as inside.
    auto const [root_end, path_end] = std::mismatch(root->begin(), root->end(), path.begin(), path.end());
    (void)path_end;
    return root_end == root->end();
}

// Trims only to find where the text begins, then cuts the original there, so trailing white space
// stays. The pointer difference needs the trimmed view to point into the same buffer, and blank
// text returns early because it has no start to measure.
std::string_view skip_leading_space(std::string_view text) {
    std::string_view const trimmed = trim_white_space(text);
    if (trimmed.empty())
        return {};
    return text.substr(static_cast<std::size_t>(trimmed.data() - text.data()));
}

// Strips whole runs of either quote from both ends without pairing them, so "demo' becomes demo.
std::string_view strip_quotes(std::string_view text) {
    auto const is_quote = [](char character) { return character == '"' || character == '\''; };
    while (!text.empty() && is_quote(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_quote(text.back()))
        text.remove_suffix(1);
    return text;
}

// The caller's prefix goes on both the read error and the UTF-8 error, so the message names the
// operation that failed.
Result<std::string> read_text_file(fs::path const& path, std::string_view prefix) {
    auto bytes = read_file(path);
    if (!bytes)
        return bytes.error().with_prefix(prefix);
    if (!is_valid_utf8(*bytes))
        return Error(std::string(prefix) + "stream did not contain valid UTF-8");
    return std::move(*bytes);
}

// Gathers the folders into a list first, so that adoption can delete them without disturbing a
// running directory iteration. A missing or unreadable skills folder gives an empty list, and an
// error midway keeps what was found so far.
std::vector<fs::path> workspace_skills(fs::path const& workspace) {
    std::vector<fs::path> folders;
    std::error_code error;
    fs::directory_iterator entries(workspace_skills_root(workspace), error);
    if (error)
        return folders;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error)
            break;
        // Only real folders: a link would make adoption copy what lies elsewhere.
        std::error_code kind;
        if (entries->symlink_status(kind).type() != fs::file_type::directory)
            continue;
        if (is_file(entries->path() / "SKILL.md"))
            folders.push_back(entries->path());
    }
    return folders;
}

// A name that is not UTF-8 gives nullopt, and both callers then leave that folder out.
std::optional<std::string> folder_name(fs::path const& folder) {
    std::string name = folder.filename().string();
    if (!is_valid_utf8(name))
        return std::nullopt;
    return name;
}

} // namespace

fs::path user_skills_dir(AppEnv const& env) {
    return profile_skills_dir(env) / "user";
}

std::optional<std::string> is_valid_skill_name(std::string_view text) {
    if (text.empty() || text.size() > 64 || text.front() == '.')
        return std::nullopt;
    // Accepted names are used as folder names under the user skills, so the set has no path
    // separator; the ban on a leading dot above also rules out "." and "..".
    for (char const character : text) {
        bool const allowed = (character >= 'a' && character <= 'z') ||
                             (character >= 'A' && character <= 'Z') ||
                             (character >= '0' && character <= '9') || character == '-' || character == '_' ||
                             character == '.';
        if (!allowed)
            return std::nullopt;
    }
    return std::string(text);
}

// Passes over byte order marks and leading white space, then reads the lines between the opening
// --- and the next line that starts with ---. For "---\nname: demo\n---" the block is "\nname:
// demo": its empty first line is skipped and the second gives demo.
std::optional<std::string> split_skill_frontmatter(std::string_view text) {
    std::string_view constexpr byte_order_mark = "\xEF\xBB\xBF";
    while (text.starts_with(byte_order_mark))
        text.remove_prefix(byte_order_mark.size());
    if (!is_valid_utf8(text))
        return std::nullopt;
    text = skip_leading_space(text);
    if (!text.starts_with("---"))
        return std::nullopt;
    text.remove_prefix(3);
    std::size_t const end = text.find("\n---");
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string_view block = text.substr(0, end);
    while (!block.empty()) {
        std::size_t const line_end = block.find('\n');
        std::string_view line = block.substr(0, line_end);
        block = line_end == std::string_view::npos ? std::string_view() : block.substr(line_end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = trim_white_space(line);
        if (!line.starts_with("name:"))
            continue;
        // An invalid name does not end the search; a later name: line in the block can still
        // supply one.
        if (auto name = is_valid_skill_name(strip_quotes(trim_white_space(line.substr(5)))))
            return name;
    }
    return std::nullopt;
}

Result<SkillLocation> resolve_skill_location(AppEnv const& env, std::string_view location) {
    fs::path const given(location);
    if (given.filename() != "SKILL.md")
        return Error("the selected skill does not point to a SKILL.md file");
    std::error_code error;
    fs::path const file = fs::canonical(given, error);
    if (error)
        return file_system_error(error).with_prefix("could not open the skill file: ");
    if (!is_file(file) || fs::symlink_status(file, error).type() != fs::file_type::regular)
        return Error("the selected skill is not a file");

    fs::path const workspace = TRY(active_workspace_dir(env));
    // The roots are resolved like the file itself, since a resolved file would not match an
    // unresolved root that is reached through a link.
    auto const profile_root = canonical_or_none(profile_skills_dir(env));
    auto const workspace_root = canonical_or_none(workspace_skills_root(workspace));
    auto const user_root = canonical_or_none(user_skills_dir(env));
    bool const in_profile = lies_within(file, profile_root);
    bool const in_workspace = lies_within(file, workspace_root);
    if (!in_profile && !in_workspace)
        return Error("the skill file is outside the active workspace and app profile");
    // User skills lie below the profile's skills folder, so in_profile holds for them too; the
    // test against user_root tells them from the read-only rest.
    return SkillLocation{file, in_workspace || lies_within(file, user_root)};
}

Result<Json> read_skill_file(AppEnv const& env, std::string_view location) {
    SkillLocation const skill = TRY(resolve_skill_location(env, location));
    std::error_code error;
    // Asking for the size first refuses an oversized file without loading it; a file of exactly
    // max_skill_file_bytes still passes.
    std::uintmax_t const size = fs::file_size(skill.file, error);
    if (error)
        return file_system_error(error);
    if (size > max_skill_file_bytes)
        return Error("the skill file is too large to display (maximum 2 MB)");
    std::string content = TRY(read_text_file(skill.file, "could not read the skill file as text: "));
    Json answer = Json::object();
    answer["content"] = std::move(content);
    answer["editable"] = skill.editable;
    return answer;
}

Result<void> save_skill_file(EnvState const& env, std::string_view location, std::string_view content) {
    SkillLocation const skill = TRY(resolve_skill_location(*env, location));
    if (!skill.editable)
        return Error("bundled skills are read-only");
    if (content.size() > max_skill_file_bytes)
        return Error("the skill file is too large to save (maximum 2 MB)");
    // The name on disk is the reference for the edit. A current file without a valid name is
    // refused, because there would be nothing to compare the new name with.
    std::string const current = TRY(read_text_file(skill.file, "could not read the current skill file: "));
    auto const current_name = split_skill_frontmatter(current);
    if (!current_name)
        return Error("the current file is not a valid SKILL.md");
    auto const new_name = split_skill_frontmatter(content);
    if (!new_name)
        return Error("the edited file needs YAML frontmatter with a valid `name:`");
    if (*new_name != *current_name)
        return Error("renaming a skill from this editor is not supported");
    TRY(write_file_atomic(skill.file, content));
    TRY(relaunch_runtime_if_running(env));
    return {};
}

Result<std::string> install_user_skill(EnvState const& env, std::string_view text) {
    auto const name = split_skill_frontmatter(text);
    if (!name)
        return Error("not a skill file: it needs YAML frontmatter with a `name:`");
    // This looks only at the bundled level, directly under skills. A user skill that already has
    // the name is not refused: the write below replaces its SKILL.md.
    if (is_file(profile_skills_dir(*env) / *name / "SKILL.md"))
        return Error("a bundled skill is already called \"" + *name + "\"");
    TRY(write_file_atomic(user_skills_dir(*env) / *name / "SKILL.md", text));
    TRY(relaunch_runtime_if_running(env));
    return *name;
}

Result<std::vector<std::string>> list_workspace_skill_names(AppEnv const& env) {
    fs::path const workspace = TRY(active_workspace_dir(env));
    std::vector<std::string> names;
    for (fs::path const& folder : workspace_skills(workspace))
        if (auto name = folder_name(folder))
            names.push_back(std::move(*name));
    return names;
}

Result<std::vector<std::string>> adopt_workspace_skill_folders(EnvState const& env,
                                                               std::vector<std::string> const& known) {
    fs::path const user_dir = user_skills_dir(*env);
    fs::path const workspace = TRY(active_workspace_dir(*env));
    std::vector<std::string> adopted;
    for (fs::path const& folder : workspace_skills(workspace)) {
        auto const name = folder_name(folder);
        // Folders skipped here stay in the workspace untouched.
        if (!name || std::ranges::find(known, *name) != known.end() || !is_valid_skill_name(*name))
            continue;
        fs::path const target = user_dir / *name;
        std::error_code error;
        // Clears an earlier user skill of the same name, so that its leftover files do not mix
        // with the new copy. A target that does not exist is no error for remove_all.
        fs::remove_all(target, error);
        if (error)
            return file_system_error(error);
        TRY(copy_resource_tree(folder, target));
        // The source is deleted only after the copy succeeded, so a failed copy leaves it in
        // place. A failed deletion is just printed, and the skill still counts as adopted because
        // its copy is complete.
        fs::remove_all(folder, error);
        if (error)
            std::fprintf(stderr, "could not remove the workspace copy of %s: %s\n", name->c_str(),
                         file_system_error(error).text().c_str());
        adopted.push_back(*name);
    }
    // One relaunch serves the whole batch, and none is asked for when nothing moved.
    if (!adopted.empty())
        TRY(relaunch_runtime_if_running(env));
    return adopted;
}

} // namespace tamsu
