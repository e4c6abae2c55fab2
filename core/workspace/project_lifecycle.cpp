/*
 * Turns display names into project folders and takes projects away again by id. Creation runs from
 * a cleaned folder name, through the mkdir that claims it and the first record, to seeding, the
 * trust entry and the first snapshot. Deletion and opening start from find_project, and the
 * record's sourcePath and importedFrom decide what they act on. The state lies on disk, so the
 * order of steps decides what a failure leaves behind.
 */
#include "core/workspace/project_lifecycle.h"

#include "core/environment/workspace_hooks.h"
#include "core/support/files.h"
#include "core/support/random.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "core/workspace/folder_trust.h"
#include "core/workspace/harness_seed.h"
#include "core/workspace/locations.h"
#include "core/workspace/root_scope.h"

#include <cerrno>
#include <chrono>
#include <sys/stat.h>
#include <vector>

namespace tamsu {

namespace {

// Inclusive: the plain name counts as number 1, so the tries run "x", "x-2" and so on up to
// "x-99".
constexpr int last_folder_number = 99;

// Needs one whole, valid sequence. The lead byte's mask shrinks with the length: for C2 A0 it is
// 0xFF >> 3 = 0x1F, which leaves 2, and (2 << 6) | 0x20 gives 0xA0.
char32_t decode_character(std::string_view bytes) {
    auto const lead = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() == 1)
        return lead;
    char32_t value = lead & (0xFF >> (bytes.size() + 1));
    for (std::size_t index = 1; index < bytes.size(); ++index)
        value = (value << 6) | (static_cast<unsigned char>(bytes[index]) & 0x3F);
    return value;
}

// Both path separators are in the set, so the finished name stays a single path component below
// the parent.
bool becomes_hyphen(std::string_view character) {
    if (character.size() == 1 && std::string_view("\"*/:<>?\\|").find(character[0]) != std::string_view::npos)
        return true;
    return is_white_space(decode_character(character));
}

// True for an empty piece as well, which is how runs of "-" shrink to one.
bool only_dots(std::string_view piece) {
    return piece.find_first_not_of('.') == std::string_view::npos;
}

} // namespace

// Works in three passes: replace characters, drop the pieces between hyphens that are empty or all
// dots, then trim dots at the ends. "a/.. b." becomes "a-..-b.", then "a-b.", then "a-b".
std::string project_folder_name(std::string_view display_name) {
    std::string const text = decode_utf8_lossy(display_name);
    std::string mapped;
    for (std::size_t index = 0; index < text.size();) {
        // The lossy decoding above left valid UTF-8, so the lead byte's length stays within the
        // text.
        std::size_t const length = utf8_sequence_length(static_cast<unsigned char>(text[index]));
        std::string_view const character = std::string_view(text).substr(index, length);
        mapped += becomes_hyphen(character) ? std::string_view("-") : character;
        index += length;
    }
    std::string joined;
    std::size_t start = 0;
    // "<=" lets the piece after the last hyphen be handled, even an empty one; start then passes
    // the size and ends the loop.
    while (start <= mapped.size()) {
        std::size_t end = mapped.find('-', start);
        if (end == std::string::npos)
            end = mapped.size();
        std::string_view const piece = std::string_view(mapped).substr(start, end - start);
        if (!only_dots(piece)) {
            if (!joined.empty())
                joined += '-';
            joined += piece;
        }
        start = end + 1;
    }
    std::size_t const first = joined.find_first_not_of('.');
    if (first == std::string::npos)
        return "project";
    return joined.substr(first, joined.find_last_not_of('.') - first + 1);
}

Result<CreatedProject> create_project_folder(std::filesystem::path const& parent,
                                             std::string_view display_name) {
    std::string_view const name = trim_white_space(display_name);
    if (name.empty())
        return Error("project name is empty");
    std::string const base_name = project_folder_name(name);
    TRY(create_folders(parent));
    // Making the folder is the claim on its name, so two creations at once never share a folder.
    std::filesystem::path folder;
    // Only a name that is already taken moves on to the next number; another mkdir failure would
    // repeat for each candidate, so it is returned at once.
    for (int number = 1; number <= last_folder_number; ++number) {
        auto const candidate = parent / (number == 1 ? base_name : base_name + "-" + std::to_string(number));
        if (::mkdir(candidate.c_str(), new_folder_mode(FileAccess::Shared)) == 0) {
            folder = candidate;
            break;
        }
        if (errno != EEXIST)
            return last_os_error();
    }
    if (folder.empty())
        return Error("a folder named \"" + base_name + "\" already exists");
    // The record keeps the trimmed display name as typed; only the folder carries the cleaned
    // form.
    ProjectMeta meta = new_project_meta(std::string(name));
    if (auto written = write_project_meta(folder, meta); !written) {
        // A folder without its record would stand as a stray folder that holds the name.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        return written.error();
    }
    return CreatedProject{std::move(folder), std::move(meta)};
}

Result<ProjectEntry> create_project_core(AppEnv const& env, std::string_view display_name) {
    auto const base = TRY(base_workspace_dir(env));
    auto const created = TRY(create_project_folder(projects_root(base), display_name));
    // Seeding precedes the trust entry and the snapshot, so both cover the seeded files. The
    // result of trust_folder is dropped, so a failure there still yields the project.
    seed_harness(env, created.folder);
    // Trusted for what it holds now: what we wrote into it.
    (void)trust_folder(env, created.folder);
    snapshot_or_report(env.workspace_hooks, created.folder, "Initialize project");
    return project_entry(created.meta, created.folder);
}

Result<void> delete_project_core(AppEnv const& env, std::string_view id) {
    auto const project = TRY(find_project(env, id));
    std::error_code error;
    // Both sides are resolved before the comparison, since path_contains compares components only.
    // A base that cannot be resolved is compared as written, while a folder that cannot be
    // resolved stops the deletion.
    auto canonical_base = std::filesystem::canonical(project.base, error);
    if (error)
        canonical_base = project.base;
    auto const canonical_folder = std::filesystem::canonical(project.folder, error);
    if (error || !path_contains(canonical_base, canonical_folder))
        return Error("refusing to delete a project outside the base dir");

    if (!project.meta.source_path && !project.meta.imported_from) {
        // The user's own work stays; without its record the folder is no longer a project.
        auto const record = workspace_data_dir(project.folder) / "project.json";
        // A record that is already gone counts as deleted.
        if (::unlink(record.c_str()) != 0 && errno != ENOENT)
            return last_os_error();
        return {};
    }
    // The removal takes links away as links, the project folder's own included, and never enters
    // them.
    std::filesystem::remove_all(project.folder, error);
    if (error)
        return Error(os_error_text(error.value()));
    return {};
}

Result<std::filesystem::path> project_folder_to_open(AppEnv const& env, std::string_view id) {
    auto project = TRY(find_project(env, id));
    if (project.meta.source_path)
        return std::filesystem::path(*project.meta.source_path);
    // A member of a local is not moved implicitly on return, hence the explicit move.
    return std::move(project.folder);
}

} // namespace tamsu
