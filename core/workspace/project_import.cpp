/*
 * Makes a project out of a folder the user picked. import_project_core resolves the folder and
 * chooses among three ways: a folder already inside the base folder is adopted where it is, "copy"
 * duplicates the tree into a new project folder, and "in-place" creates a project folder whose
 * record points to the source. When copying or writing the record fails, the new project folder is
 * removed again. Notes, marks and links are best effort: their failures do not fail the import.
 */
#include "core/workspace/project_import.h"

#include "core/environment/workspace_hooks.h"
#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/support/random.h"
#include "core/support/safe_files.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "core/workspace/locations.h"
#include "core/workspace/project_lifecycle.h"
#include "core/workspace/root_scope.h"

#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsu {

namespace {

// The data folder's own name, as each workspace and project keeps it.
std::string data_dir_name() {
    return workspace_data_dir({}).filename();
}

std::string imported_from_note(std::string const& source) {
    return "# Import provenance\n"
           "\n"
           "This project was imported by copying the folder below into the app workspace:\n"
           "\n" +
           source +
           "\n"
           "\n"
           "The original folder is unchanged. Two things to know when working here:\n"
           "\n"
           "- **External references.** If any code or config references paths *outside* this folder "
           "(relative paths like `../data`, absolute paths, or symlinks that pointed elsewhere), the "
           "originals live under the source location above \u2014 they were not copied in, and this "
           "sandbox cannot read the user's `~/Documents`/`~/Desktop` directly.\n"
           "- **Copied environments.** Virtual environments and dependency dirs (`.venv`, "
           "`node_modules`, tool caches) were copied verbatim and may contain absolute paths baked in "
           "at the original location (venv script shebangs, `activate`, editable installs). If an "
           "interpreter, CLI tool, or import fails, recreate the environment from the lockfiles that "
           "were copied in (`uv venv` / `uv sync`, `npm ci`, etc.) rather than trusting the copied one.\n";
}

// The block carries `import_marker`, by which copy_import_into_project recognises a file that
// already has it; without the marker, importing a copy again would add a second block.
std::string agents_block(std::string const& source) {
    return "\n" + std::string(import_marker) + "\n> Imported into this workspace by copying from `" + source +
           "` \u2014 see `.veyra/IMPORTED_FROM.md` for the original location and caveats.\n";
}

// Nothing is copied or moved: the folder keeps its place and gets a record only if none can be
// read from it, so adopting it again reuses the first one. The base, projects and sessions folders
// are refused because they contain projects and are none themselves.
Result<ProjectEntry> adopt_folder_in_base(std::filesystem::path const& base,
                                          std::filesystem::path const& source) {
    if (source == base || source == projects_root(base) || source == sessions_root(base))
        return Error("this folder holds your projects; pick one of the folders inside it");
    if (auto meta = read_project_meta(source))
        return project_entry(*meta, source);
    std::string const last = platform_string_to_text(source.filename());
    ProjectMeta const meta = new_project_meta(is_blank(last) ? "project" : last);
    TRY(write_project_meta(source, meta));
    return project_entry(meta, source);
}

Result<ProjectEntry> copy_import_into_project(AppEnv const& env, std::filesystem::path const& source,
                                              std::filesystem::path const& folder, ProjectMeta meta) {
    if (auto copied = copy_tree(source, folder); !copied)
        return copied.error().with_prefix("could not copy the folder: ");
    std::error_code error;
    // The source may itself have been a workspace, and its data folder came along with the copy.
    // It goes before the new record is written, or the copied records would mix with this
    // project's.
    std::filesystem::remove_all(workspace_data_dir(folder), error);
    std::string const source_text = platform_string_to_text(source);
    meta.imported_from = source_text;
    TRY(write_project_meta(folder, meta));

    // The copy may have brought links from the source: none of them is followed by the notes
    // written into it.
    if (auto const root = open_folder(folder)) {
        if (auto const data_dir = enter_folder(root->get(), data_dir_name()))
            (void)replace_file_at(data_dir->get(), "IMPORTED_FROM.md", imported_from_note(source_text));
        auto const agents_text = read_file_at(root->get(), "AGENTS.md");
        if (!agents_text || !is_valid_utf8(*agents_text) ||
            agents_text->find(import_marker) == std::string::npos)
            (void)append_to_file_at(root->get(), "AGENTS.md", agents_block(source_text));
    }
    // Any kind of entry named ".git" counts here, a link or a file included. The mark comes first
    // so that it is in place when the snapshot is asked for.
    if (std::filesystem::symlink_status(folder / ".git", error).type() !=
            std::filesystem::file_type::not_found &&
        !error)
        mark_imported_folder(folder);
    snapshot_or_report(env.workspace_hooks, folder, "Import project");
    return project_entry(meta, folder);
}

void remove_quietly(std::filesystem::path const& folder) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

} // namespace

// A folder with a real ".git" folder gets the line ".veyra/" in its exclude file; any other, also
// one whose ".git" is a file or a link, gets ".no-snapshots" in its data folder. Failures end the
// call silently, and a second call adds no second line.
void mark_imported_folder(std::filesystem::path const& folder) {
    // The folder's own entries are taken without following links, so that neither a planted
    // ".git/info" nor a planted ".veyra" carries the mark outside the folder.
    auto const root = open_folder(folder);
    if (!root)
        return;
    auto const git = entry_facts(root->get(), ".git");
    if (git && S_ISDIR(git->st_mode)) {
        auto const git_dir = enter_folder(root->get(), ".git", MissingFolder::Fail);
        if (!git_dir)
            return;
        auto const info = enter_folder(git_dir->get(), "info");
        if (!info)
            return;
        std::string text;
        // An absent file counts as empty, but one that exists and cannot be read ends the call,
        // since the line might already be in it.
        if (entry_facts(info->get(), "exclude")) {
            auto const existing = read_file_at(info->get(), "exclude");
            if (!existing)
                return;
            text = *existing;
        }
        std::string_view rest = text;
        while (!rest.empty()) {
            std::size_t const end = rest.find('\n');
            if (trim_white_space(decode_utf8_lossy(rest.substr(0, end))) == ".veyra/")
                return;
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        // Without the extra line break, a last line "*.log" would become "*.log.veyra/" and both
        // patterns would be lost.
        std::string const line = !text.empty() && !text.ends_with('\n') ? "\n.veyra/\n" : ".veyra/\n";
        (void)append_to_file_at(info->get(), "exclude", line);
        return;
    }
    if (auto const data_dir = enter_folder(root->get(), data_dir_name()))
        (void)replace_file_at(data_dir->get(), ".no-snapshots", "imported\n");
}

namespace {

// Copies the entries of `source` into the open folder `target`. Pipes, sockets and devices are
// no files that a copy could hold, and are passed over.
Result<void> copy_tree_into(std::filesystem::path const& source, int target) {
    std::error_code error;
    std::filesystem::directory_iterator entries(source, error);
    if (error)
        return Error(os_error_text(error.value()));
    for (auto const end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
        if (error)
            return Error(os_error_text(error.value()));
        auto const& from = entries->path();
        std::string const name = from.filename();
        // The entry's own type is taken, so a link to a folder is made again as a link and not
        // walked into, which could lead out of the source or never end.
        auto const status = entries->symlink_status(error);
        if (error)
            return Error(os_error_text(error.value()));
        if (std::filesystem::is_symlink(status)) {
            auto const link_text = std::filesystem::read_symlink(from, error);
            if (error)
                return Error(os_error_text(error.value()));
            // A link that cannot be made here is left out; the import goes on without it.
            (void)::symlinkat(link_text.c_str(), target, name.c_str());
        } else if (std::filesystem::is_directory(status)) {
            auto const folder = TRY(enter_folder(target, name));
            // The mode is set after the contents are in: a folder without write permission would
            // refuse its own entries.
            TRY(copy_tree_into(from, folder.get()));
            (void)::fchmod(folder.get(), copied_mode(static_cast<mode_t>(status.permissions())));
        } else if (std::filesystem::is_regular_file(status)) {
            TRY(copy_file_over_at(from, target, name));
        }
    }
    // A failed increment turns the iterator into the end and leaves the loop without reaching the
    // tests in its body, so a listing cut short is caught here.
    if (error)
        return Error(os_error_text(error.value()));
    return {};
}

} // namespace

Result<void> copy_tree(std::filesystem::path const& source, std::filesystem::path const& target) {
    TRY(create_folders(target));
    auto const folder = TRY(open_folder(target));
    return copy_tree_into(source, folder.get());
}

Result<ProjectEntry> import_project_core(AppEnv const& env, std::string_view path,
                                         std::optional<std::string> const& mode) {
    auto const base = TRY(base_workspace_dir(env));
    std::string const trimmed(trim_white_space(path));
    std::error_code error;
    if (trimmed.empty() || trimmed.find('\0') != std::string::npos ||
        !std::filesystem::is_directory(trimmed, error))
        return Error("the selected folder does not exist");
    auto const source = std::filesystem::canonical(trimmed, error);
    if (error)
        return Error("could not resolve the selected folder: " + os_error_text(error.value()));

    // Both sides are canonical, so a folder reached through a link is still recognised as lying in
    // the base folder. The base folder itself passes the first test and is refused in
    // adopt_folder_in_base. A folder inside it is adopted whatever `mode` says.
    if (auto const canonical_base = std::filesystem::canonical(base, error); !error) {
        if (path_contains(source, canonical_base) && source != canonical_base)
            return Error("cannot import a folder that contains the app's workspace");
        if (path_contains(canonical_base, source))
            return adopt_folder_in_base(canonical_base, source);
    }

    std::string name = platform_string_to_text(source.filename());
    if (is_blank(name))
        name = "imported";
    std::string const chosen_mode = mode.value_or("in-place");
    if (chosen_mode != "in-place" && chosen_mode != "copy")
        return Error("invalid import mode; expected \"copy\" or \"in-place\"");

    auto created = TRY(create_project_folder(projects_root(base), name));
    if (chosen_mode == "copy") {
        // The record is moved into the call, so only created.folder may be used afterwards.
        auto entry = copy_import_into_project(env, source, created.folder, std::move(created.meta));
        if (!entry)
            remove_quietly(created.folder);
        return entry;
    }
    // The files stay where they are and the record's source_path leads to them. The source is
    // marked only after the record is written, so an import that fails before then leaves it
    // untouched.
    created.meta.source_path = platform_string_to_text(source);
    if (auto written = write_project_meta(created.folder, created.meta); !written) {
        remove_quietly(created.folder);
        return written.error();
    }
    mark_imported_folder(source);
    return project_entry(created.meta, created.folder);
}

} // namespace tamsu
