#pragma once

#include "core/support/files.h"
#include "core/support/result.h"
#include "core/support/unique_fd.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace tamsu {

// File work inside folders where others may have planted links (a workspace, a folder the user
// picked). The caller opens a folder it trusts; below it every name is taken by itself, relative
// to an open folder, and never through a link, so no write lands outside through one.

enum class MissingFolder { Create, Fail };

// Opens a trusted folder to work in; links on its own path are followed.
Result<UniqueFd> open_folder(std::filesystem::path const& folder);

// Opens the folder `name` of `parent`, creating it when missing unless told not to. A link in
// its place, even one to a folder, is refused.
Result<UniqueFd> enter_folder(int parent, std::string const& name,
                              MissingFolder missing = MissingFolder::Create);

// What lies at `name` in `folder`, a link itself rather than what it points at; none when
// nothing can be examined there.
std::optional<struct stat> entry_facts(int folder, std::string const& name);

// Fills a new file under a fresh temporary name in `folder` and gives that name; the file has
// the permission bits of `mode` when given. A file that could not be filled is removed again.
Result<std::string> write_temporary_file_at(int folder, std::function<Result<void>(int)> const& fill,
                                            std::optional<mode_t> mode = std::nullopt);

// Replaces the entry `name` of `folder` by a regular file holding `content`, through a temporary
// file and a rename: readers see the old content or the new, a link in its place is replaced
// rather than followed, and an existing file keeps its permission bits.
Result<void> replace_file_at(int folder, std::string const& name, std::string_view content);

// Refuses, with the system's "Permission denied", to replace an existing file that this process
// could not open for writing, as an in-place write would refuse it. A file without any write
// permission bit counts as such even for the superuser, who may write anything else.
Result<void> check_replaceable_at(int folder, std::string const& name);

// Replaces the file at `path` as `replace_file_at` does, once `check_replaceable_at` allows it.
// The folders on the path are the caller's to trust.
Result<void> replace_writable_file(std::filesystem::path const& path, std::string_view content);

// Writes `content` into the regular file `name` itself, creating it when missing; a link or
// anything but a regular file in its place is refused.
Result<void> write_file_at(int folder, std::string const& name, std::string_view content);

// Adds `text` at the end of the regular file `name`, creating it when missing; a link or anything
// but a regular file in its place is refused. A failed append leaves the file as it was.
Result<void> append_to_file_at(int folder, std::string const& name, std::string_view text);

// The content of the regular file `name`; a link or anything but a regular file is refused, so
// that a pipe or a device never keeps the reader waiting; so is a file larger than `limit`.
Result<std::string> read_file_at(int folder, std::string const& name,
                                 std::uint64_t limit = default_read_limit);

// The permission bits a copy of something with `source`'s gets: its owner's and the reading and
// running of others, never their writing nor a set-id bit.
mode_t copied_mode(mode_t source);

// Copies what an open regular file holds, and its `copied_mode`, into an open file.
Result<void> copy_contents(int source, int target);

// Opens `source` for copying when it names a regular file, following links: the source is the
// caller's to trust. A pipe or a device is refused without waiting on it.
Result<UniqueFd> open_regular_file(std::filesystem::path const& source);

// Copies the regular file `source` into the regular file `name` of `folder`, creating it or
// replacing its content; a link or anything but a regular file in its place is refused.
Result<void> copy_file_over_at(std::filesystem::path const& source, int folder, std::string const& name);

// Copies the regular file `source` into `folder` as the new entry `name`. Gives false, and
// changes nothing, when something already stands there: a file, a folder, or a link that leads to
// something. A link that leads nowhere is replaced, never written through.
Result<bool> copy_file_if_absent_at(std::filesystem::path const& source, int folder, std::string const& name);

} // namespace tamsu
