#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// A snapshot ref git keeps in a file of its own under the workspace's ".git", read and moved
// without a git run where that file alone says it all.

// Whether `text` is a whole object id as git writes one: 40 or 64 lower-case hex digits.
bool is_object_id(std::string_view text);

// Whether anything is at `path` itself, a link not followed.
bool exists_itself(std::filesystem::path const& path);

// The commit the ref names when its file holds it alone.
std::optional<std::string> loose_ref_commit(std::filesystem::path const& workspace, std::string const& ref);

// Points the ref's existing file at `commit` as git does, under git's lock file and by a rename,
// keeping the file's permission bits. False, with nothing changed, where git must do it: no such
// file yet, a log kept for the ref, another way of keeping refs, a link on the way, the ref
// locked, or any failure.
bool move_loose_ref(std::filesystem::path const& workspace, std::string const& ref,
                    std::string const& commit);

} // namespace tamsu
