#include "core/workspace/project_import.h"

#include "core/environment/workspace_hooks.h"
#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/support/random.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "core/workspace/locations.h"
#include "core/workspace/project_lifecycle.h"
#include "core/workspace/root_scope.h"

#include <chrono>
#include <fstream>

namespace tamsu {

namespace {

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

std::string agents_block(std::string const& source) {
    return "\n" + std::string(import_marker) + "\n> Imported into this workspace by copying from `" + source +
           "` \u2014 see `.veyra/IMPORTED_FROM.md` for the original location and caveats.\n";
}

void append_text(std::filesystem::path const& file, std::string const& text) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << text;
}

bool is_blank(std::string_view text) {
    return trim_white_space(text).empty();
}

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
    std::filesystem::remove_all(workspace_data_dir(folder), error);
    std::string const source_text = platform_string_to_text(source);
    meta.imported_from = source_text;
    TRY(write_project_meta(folder, meta));

    std::filesystem::create_directories(workspace_data_dir(folder), error);
    std::ofstream(workspace_data_dir(folder) / "IMPORTED_FROM.md", std::ios::binary)
        << imported_from_note(source_text);
    auto const agents = folder / "AGENTS.md";
    auto const agents_text = read_file(agents);
    if (!agents_text || !is_valid_utf8(*agents_text) || agents_text->find(import_marker) == std::string::npos)
        append_text(agents, agents_block(source_text));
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

void mark_imported_folder(std::filesystem::path const& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder / ".git", error)) {
        auto const exclude = folder / ".git" / "info" / "exclude";
        std::string text = read_file(exclude).value_or("");
        std::string_view rest = text;
        while (!rest.empty()) {
            std::size_t const end = rest.find('\n');
            if (trim_white_space(decode_utf8_lossy(rest.substr(0, end))) == ".veyra/")
                return;
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        if (!text.empty() && !text.ends_with('\n'))
            text += '\n';
        text += ".veyra/\n";
        std::filesystem::create_directories(exclude.parent_path(), error);
        std::ofstream(exclude, std::ios::binary) << text;
        return;
    }
    std::filesystem::create_directories(workspace_data_dir(folder), error);
    std::ofstream(workspace_data_dir(folder) / ".no-snapshots", std::ios::binary) << "imported\n";
}

Result<void> copy_tree(std::filesystem::path const& source, std::filesystem::path const& target) {
    std::error_code error;
    std::filesystem::create_directories(target, error);
    if (error)
        return Error(os_error_text(error.value()));
    std::filesystem::directory_iterator entries(source, error);
    if (error)
        return Error(os_error_text(error.value()));
    for (auto const end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
        if (error)
            return Error(os_error_text(error.value()));
        auto const& from = entries->path();
        auto const to = target / from.filename();
        auto const status = entries->symlink_status(error);
        if (error)
            return Error(os_error_text(error.value()));
        if (std::filesystem::is_symlink(status)) {
            auto const link_text = std::filesystem::read_symlink(from, error);
            if (error)
                return Error(os_error_text(error.value()));
            // A link that cannot be made here is left out; the import goes on without it.
            std::filesystem::create_symlink(link_text, to, error);
        } else if (std::filesystem::is_directory(status)) {
            TRY(copy_tree(from, to));
            std::filesystem::permissions(to, status.permissions(), error);
        } else {
            std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
            if (error)
                return Error(os_error_text(error.value()));
        }
    }
    if (error)
        return Error(os_error_text(error.value()));
    return {};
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
        auto entry = copy_import_into_project(env, source, created.folder, std::move(created.meta));
        if (!entry)
            remove_quietly(created.folder);
        return entry;
    }
    created.meta.source_path = platform_string_to_text(source);
    if (auto written = write_project_meta(created.folder, created.meta); !written) {
        remove_quietly(created.folder);
        return written.error();
    }
    mark_imported_folder(source);
    return project_entry(created.meta, created.folder);
}

} // namespace tamsu
