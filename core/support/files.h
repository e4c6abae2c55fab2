#pragma once

#include "core/support/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tamsu {

// Who may read a written file or a made folder: everyone or its owner alone, for what holds
// secrets. Nobody but the owner may write either, whatever the umask we were started with, which
// may only narrow these modes: another local user could otherwise plant a program in the user's
// folders.
enum class FileAccess { Shared, OwnerOnly };

mode_t new_file_mode(FileAccess access);   // 0644 or 0600
mode_t new_folder_mode(FileAccess access); // 0755 or 0700

// Makes `folder` and its missing parents, each new one with `new_folder_mode`; folders that are
// there already keep their modes. Something other than a folder in the way fails.
Result<void> create_folders(std::filesystem::path const& folder, FileAccess access = FileAccess::Shared);

// Replaces `target` with `content` so that it is never seen empty or partial, not even after a
// crash or a kill: the content goes to a temporary file in the same folder
// (`temporary_file_name`), which is flushed to disk and renamed over the target, and then the
// folder is flushed. An existing file keeps its mode, less the group and other bits when `access`
// is OwnerOnly; a new file gets the mode of `access`. A link at `target` is replaced, never
// followed. The folder must exist. After a failure the target is unchanged and the temporary
// file is gone; only a killed process leaves one behind (see `remove_temporary_files`).
Result<void> write_file_durably(std::filesystem::path const& target, std::string_view content,
                                FileAccess access = FileAccess::Shared);

// `write_file_durably`, after creating the missing parent folders.
Result<void> write_file_atomic(std::filesystem::path const& target, std::string_view content,
                               FileAccess access = FileAccess::Shared);

// The name of the temporary file that replaces `file_name`: ".<name>.<16 hex digits>.tmp".
std::string temporary_file_name(std::string_view file_name);
bool is_temporary_file_name(std::string_view name);

// The name of a temporary file that does not grow with its target's: ".tamsu-<16 hex digits>.tmp".
std::string unnamed_temporary_file_name();
bool is_unnamed_temporary_file_name(std::string_view name);

// Removes the regular files of `folder` (not its subfolders) whose names have the form of
// `temporary_file_name` or `unnamed_temporary_file_name`: what writes killed half-way left.
// Nothing else is touched; problems are ignored.
void remove_temporary_files(std::filesystem::path const& folder);

// Replaces the content of `path` by a plain write, creating it when missing; an existing file
// keeps its owner and mode. Only for files that are no settings and whose readers cope with any
// content, such as a file the user exports; settings go through `write_file_durably`.
Result<void> write_file_in_place(std::filesystem::path const& path, std::string_view content,
                                 FileAccess access = FileAccess::Shared);

// The operating system's text of a file-system error.
Error file_system_error(std::error_code const& error);

// What a path names, asked without failing: a path that cannot be examined is neither.
// Makes `folder` (and its missing parents) private to its owner: a new one is made 0700 by the
// `mkdir` itself, so that it is never open to others for a moment; one that exists with a wider
// mode (left by an older version) is narrowed. Fails when something else lies there.
Result<void> ensure_private_folder(std::filesystem::path const& folder);

bool is_file(std::filesystem::path const& candidate);
bool is_folder(std::filesystem::path const& candidate);

// Copies a file over `destination`, replacing what is there.
Result<void> copy_file_over(std::filesystem::path const& source, std::filesystem::path const& destination);

// Writes all of `content` to an open descriptor, resuming after partial writes.
Result<void> write_all(int fd, std::string_view content);

// What `read_file` takes at most unless told otherwise.
inline constexpr std::uint64_t default_read_limit = 64ull << 20;

// The whole of a regular file as bytes. Anything else (a pipe, a device, a folder) is refused
// without waiting on it, and so is a file larger than `limit`; those errors name the file, the
// rest carry the operating system's text. Every file we did not write ourselves is read this way.
Result<std::string> read_file(std::filesystem::path const& path, std::uint64_t limit = default_read_limit);

// The errors `read_file` gives for a file it refuses, for readers that open files their own way.
Error not_a_regular_file_error(std::filesystem::path const& path);
Error file_too_large_error(std::filesystem::path const& path, std::uint64_t limit);

// The file an open descriptor names, as the system names it now (one call, no lookup of its own).
std::optional<std::filesystem::path> descriptor_path(int fd);

// Reads an open descriptor from where it stands to its end. With a limit it stops after one byte
// more than the limit, so a caller tells a file that is too large by the size of the answer.
Result<std::string> read_descriptor(int fd, std::optional<std::uint64_t> limit = std::nullopt);

} // namespace tamsu
