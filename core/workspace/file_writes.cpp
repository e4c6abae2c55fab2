#include "core/workspace/file_writes.h"

#include "core/environment/workspace_hooks.h"
#include "core/support/base64.h"
#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/support/safe_files.h"
#include "core/support/unique_fd.h"
#include "core/workspace/locations.h"
#include "core/workspace/root_scope.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsu {

namespace {

constexpr std::string_view not_plain_path = "path must be a plain workspace-relative path";

// The names of a path split at "/" and "\", without empty names and without a "." after the
// first name.
std::vector<std::string_view> split_names(std::string_view path) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view const name = path.substr(start, end - start);
        if (!name.empty() && !(name == "." && !names.empty()))
            names.push_back(name);
        start = end + 1;
    }
    return names;
}

// A drive prefix ("C:" or "C:\") keeps its meaning for paths that a front end on another system
// sends.
bool starts_with_drive(std::string_view path) {
    return path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
           path[1] == ':';
}

// The system would cut a name short at a zero byte and write another file.
bool has_zero_byte(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

Result<std::vector<std::string_view>> plain_relative_names(std::string_view path) {
    if (has_zero_byte(path) || path.starts_with('/') || path.starts_with('\\') || starts_with_drive(path))
        return Error(std::string(not_plain_path));
    auto names = split_names(path);
    for (std::string_view const name : names) {
        if (name == "." || name == "..")
            return Error(std::string(not_plain_path));
    }
    return names;
}

// Enters the parent folders of a write one by one, creating the missing ones. Each folder's real
// path must stay inside the root, so that a link cannot carry the write, or a created folder,
// out of it.
Result<std::filesystem::path> enter_folders(std::filesystem::path const& canonical_root,
                                            std::span<std::string_view const> names) {
    std::filesystem::path current = canonical_root;
    for (std::string_view const name : names) {
        std::filesystem::path const next = current / path_of_text(name);
        if (::mkdir(next.c_str(), new_folder_mode(FileAccess::Shared)) != 0 && errno != EEXIST)
            return last_os_error();
        std::error_code error;
        current = std::filesystem::canonical(next, error);
        if (error)
            return Error(os_error_text(error.value()));
        if (!path_contains(canonical_root, current))
            return Error("path escapes the workspace");
    }
    return current;
}

std::string numbered_name(std::string_view name, std::uint64_t number) {
    if (number == 0)
        return std::string(name);
    std::size_t const dot = name.rfind('.');
    std::string const counter = "-" + std::to_string(number);
    if (dot == std::string_view::npos || dot == 0)
        return std::string(name) + counter;
    return std::string(name.substr(0, dot)) + counter + std::string(name.substr(dot));
}

// The first number from `from` whose name is free; a query that fails counts as free.
std::uint64_t first_free_number(std::filesystem::path const& folder, std::string_view name,
                                std::uint64_t from) {
    for (std::uint64_t number = from;; ++number) {
        std::error_code error;
        if (!std::filesystem::exists(folder / numbered_name(name, number), error))
            return number;
    }
}

struct CreatedFile {
    UniqueFd fd;
    std::string name;
    std::filesystem::path path;
};

// Creates a new file under the first free name. A name taken between the look and the creation
// (by another add, or a dangling link) moves on to the next free one, so no add replaces a file.
Result<CreatedFile> create_free_file(std::filesystem::path const& folder, std::string_view name) {
    std::uint64_t number = first_free_number(folder, name, 0);
    while (true) {
        std::string candidate = numbered_name(name, number);
        std::filesystem::path path = folder / candidate;
        UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           new_file_mode(FileAccess::Shared)));
        if (fd)
            return CreatedFile{std::move(fd), std::move(candidate), std::move(path)};
        if (errno != EEXIST)
            return last_os_error();
        number = first_free_number(folder, name, number + 1);
    }
}

// Fills a file that an add created; a file that could not be filled is removed again rather than
// left half written under its new name.
Result<void> fill_created_file(CreatedFile& created, std::function<Result<void>(int)> const& fill) {
    auto filled = fill(created.fd.get());
    if (filled && ::close(created.fd.release()) != 0)
        filled = last_os_error();
    if (!filled) {
        created.fd.reset();
        ::unlink(created.path.c_str());
    }
    return filled;
}

// The last name of a file name as the front end sends it; folders named before it are ignored.
Result<std::string_view> last_plain_name(std::string_view filename) {
    auto const names = split_names(filename);
    if (has_zero_byte(filename) || names.empty() || names.back() == "." || names.back() == "..")
        return Error("invalid file name");
    return names.back();
}

Result<std::string> add_file(AppEnv const& env, std::string_view name, std::string_view content) {
    auto const workspace = TRY(active_workspace_dir(env));
    auto created = create_free_file(workspace, name);
    if (!created)
        return created.error().with_prefix("write failed: ");
    if (auto filled = fill_created_file(*created, [&](int fd) { return write_all(fd, content); }); !filled)
        return filled.error().with_prefix("write failed: ");
    queue_snapshot_path(env.workspace_hooks, workspace);
    return std::move(created->name);
}

// Why a pick is no file to copy, or none when it is one. Links are followed: a link to a file is
// that file.
std::optional<std::string_view> why_left_out(std::string const& path) {
    if (has_zero_byte(path))
        return "not a valid path";
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "not found" : "cannot be read";
    if (S_ISDIR(facts.st_mode))
        return "a folder: folders are not copied";
    if (!S_ISREG(facts.st_mode))
        return "not a regular file";
    return std::nullopt;
}

} // namespace

Json to_json(AddedFileEntry const& entry) {
    Json json = Json::object();
    json["name"] = entry.name;
    json["copied"] = entry.copied;
    if (entry.left_out)
        json["leftOut"] = *entry.left_out;
    return json;
}

std::string unique_workspace_name(std::filesystem::path const& folder, std::string_view name) {
    return numbered_name(name, first_free_number(folder, name, 0));
}

Result<void> write_relative_file(AppEnv const& env, std::string_view path, std::string_view content,
                                 std::optional<std::string> const& root) {
    auto const root_folder = TRY(resolve_root_scope(env, root));
    auto const names = TRY(plain_relative_names(path));
    std::error_code error;
    auto const canonical_root = std::filesystem::canonical(root_folder, error);
    if (error)
        return Error(os_error_text(error.value()));
    // An empty path names the root folder itself, which no file can replace.
    if (names.empty())
        return Error("write failed: " + os_error_text(EISDIR));
    auto const folder = TRY(enter_folders(canonical_root, std::span(names).first(names.size() - 1)));
    // Through a temporary file and a rename, so that a failed write leaves the old file whole; a
    // link in the file's place is replaced, never followed. A file that may not be written is
    // refused as a write into it would be.
    if (auto written = replace_writable_file(folder / path_of_text(names.back()), content); !written)
        return written.error().with_prefix("write failed: ");
    queue_snapshot_path(env.workspace_hooks, root_folder);
    return {};
}

Result<std::string> write_named_text_file(AppEnv const& env, std::string_view filename,
                                          std::string_view content) {
    auto const name = TRY(last_plain_name(filename));
    return add_file(env, name, content);
}

Result<std::string> write_named_binary_file(AppEnv const& env, std::string_view filename,
                                            std::string_view base64) {
    auto const name = TRY(last_plain_name(filename));
    auto const bytes = TRY(decode_base64(base64));
    return add_file(env, name, bytes);
}

Result<std::vector<AddedFileEntry>> copy_paths_into_workspace(AppEnv const& env,
                                                              std::span<std::string const> paths) {
    auto const workspace = TRY(active_workspace_dir(env));
    return add_picked_files(env.workspace_hooks, workspace, paths);
}

Result<std::vector<AddedFileEntry>> add_picked_files(WorkspaceHooks const& hooks,
                                                     std::filesystem::path const& workspace,
                                                     std::span<std::string const> paths) {
    std::error_code error;
    auto canonical_workspace = std::filesystem::canonical(workspace, error);
    if (error)
        canonical_workspace = workspace;
    std::vector<AddedFileEntry> entries;
    bool copied_any = false;
    for (std::string const& text : paths) {
        if (auto const reason = why_left_out(text)) {
            entries.push_back({text, false, std::string(*reason)});
            continue;
        }
        std::filesystem::path const source_path(text);
        if (auto relative = workspace_relative_path(canonical_workspace, source_path)) {
            entries.push_back({std::move(*relative), false, std::nullopt});
            continue;
        }
        // A path that names a regular file always ends in a name.
        UniqueFd source(::open(source_path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!source)
            return last_os_error().with_prefix("copy failed: ");
        auto created = create_free_file(workspace, source_path.filename().native());
        if (!created)
            return created.error().with_prefix("copy failed: ");
        if (auto filled =
                fill_created_file(*created, [&](int fd) { return copy_contents(source.get(), fd); });
            !filled)
            return filled.error().with_prefix("copy failed: ");
        entries.push_back({std::move(created->name), true, std::nullopt});
        copied_any = true;
    }
    if (copied_any)
        queue_snapshot_path(hooks, workspace);
    return entries;
}

Result<void> delete_workspace_file(AppEnv const& env, std::string_view name) {
    if (name.empty() || has_zero_byte(name) || name.find_first_of("/\\") != std::string_view::npos ||
        name.find("..") != std::string_view::npos)
        return Error("not a workspace file name");
    auto const workspace = TRY(active_workspace_dir(env));
    // A link goes by its own name, whatever it leads to: outside, nowhere or to a folder.
    if (auto const folder = open_folder(workspace)) {
        std::string const entry = name_bytes_of_text(name);
        if (auto const facts = entry_facts(folder->get(), entry); facts && S_ISLNK(facts->st_mode)) {
            if (::unlinkat(folder->get(), entry.c_str(), 0) != 0)
                return last_os_error().with_prefix("delete failed: ");
            return {};
        }
    }
    auto const target = TRY(resolve_in_root(workspace, name));
    struct stat facts {};
    if (::stat(target.c_str(), &facts) != 0)
        return {};
    if (!S_ISREG(facts.st_mode))
        return Error("not a file");
    // The entry of that name goes, which for a link is the link and not the file it points to.
    std::error_code error;
    auto const canonical_workspace = std::filesystem::canonical(workspace, error);
    if (error)
        return Error("delete failed: " + os_error_text(error.value()));
    if (::unlink((canonical_workspace / path_of_text(name)).c_str()) != 0)
        return last_os_error().with_prefix("delete failed: ");
    return {};
}

} // namespace tamsu
