#pragma once

#include "core/support/result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tamsu {

// Who may read a written file: everyone (0644 before the umask) or its owner alone (0600), for
// files that hold secrets.
enum class FileAccess { Shared, OwnerOnly };

// Replaces `target` with `content` through a temporary file in the same folder (".name.<hex>.tmp")
// and a rename, creating missing parent folders. Readers see the old content or the new, never a
// part; after a failure the target is unchanged and no temporary file is left.
Result<void> write_file_atomic(std::filesystem::path const& target, std::string_view content,
                               FileAccess access = FileAccess::Shared);

// Replaces the content of `path` by a plain write, creating it when missing; an existing file
// keeps its owner and mode. For files whose readers cope with any content, unlike
// `write_file_atomic`.
Result<void> write_file_in_place(std::filesystem::path const& path, std::string_view content,
                                 FileAccess access = FileAccess::Shared);

// The operating system's text of a file-system error.
Error file_system_error(std::error_code const& error);

// What a path names, asked without failing: a path that cannot be examined is neither.
bool is_file(std::filesystem::path const& candidate);
bool is_folder(std::filesystem::path const& candidate);

// Copies a file over `destination`, replacing what is there.
Result<void> copy_file_over(std::filesystem::path const& source, std::filesystem::path const& destination);

// Writes all of `content` to an open descriptor, resuming after partial writes.
Result<void> write_all(int fd, std::string_view content);

// The whole file as bytes; errors carry the operating system's text.
Result<std::string> read_file(std::filesystem::path const& path);

} // namespace tamsu
