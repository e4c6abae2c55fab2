/*
 * Reads and replaces a git ref kept as a plain file under ".git", without running git. Both
 * directions insist on a whole object id, so any other content or argument ends in nullopt or
 * false. The move opens the ref's folder one step at a time, then checks, locks, writes and
 * renames relative to that one descriptor, so these steps all act in the same folder.
 */
#include "core/snapshots/loose_ref.h"

#include "core/support/files.h"
#include "core/support/safe_files.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsu {

bool is_object_id(std::string_view text) {
    return (text.size() == 40 || text.size() == 64) &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool exists_itself(std::filesystem::path const& path) {
    struct stat facts {};
    return ::fstatat(AT_FDCWD, path.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0;
}

namespace {

// The open folder that holds the ref's file, each folder on the way taken by itself.
std::optional<UniqueFd> ref_folder(std::filesystem::path const& workspace, std::string_view ref,
                                   std::string& name) {
    auto folder = open_folder(workspace);
    if (!folder)
        return std::nullopt;
    UniqueFd current = std::move(*folder);
    std::string_view rest = ref;
    std::string part = ".git";
    // For "refs/veyra/snapshots/main" this enters ".git", "refs", "veyra" and "snapshots" in turn
    // and leaves "main" as the name.
    while (true) {
        auto inner = enter_folder(current.get(), part, MissingFolder::Fail);
        if (!inner)
            return std::nullopt;
        current = std::move(*inner);
        std::size_t const slash = rest.find('/');
        if (slash == std::string_view::npos)
            break;
        part = std::string(rest.substr(0, slash));
        rest.remove_prefix(slash + 1);
    }
    name = std::string(rest);
    return current;
}

} // namespace

std::optional<std::string> loose_ref_commit(std::filesystem::path const& workspace, std::string const& ref) {
    constexpr std::uint64_t ref_limit = 128;
    auto const text = read_file(workspace / ".git" / ref, ref_limit);
    if (!text)
        return std::nullopt;
    std::string_view id = *text;
    // Only one newline is dropped; a symbolic "ref: ..." line then fails the id check.
    if (id.ends_with('\n'))
        id.remove_suffix(1);
    if (!is_object_id(id))
        return std::nullopt;
    return std::string(id);
}

bool move_loose_ref(std::filesystem::path const& workspace, std::string const& ref,
                    std::string const& commit) {
    auto const git_folder = workspace / ".git";
    // A ref table keeps refs elsewhere, and a log of the ref is git's to add to.
    if (!is_object_id(commit) || ref.find("..") != std::string::npos ||
        exists_itself(git_folder / "reftable") || exists_itself(git_folder / "logs" / ref))
        return false;
    std::string name;
    auto const folder = ref_folder(workspace, ref, name);
    // A ref ending in "/" leaves an empty name.
    if (!folder || name.empty())
        return false;
    auto const facts = entry_facts(folder->get(), name);
    if (!facts || !S_ISREG(facts->st_mode))
        return false;
    std::string const lock = name + ".lock";
    // O_EXCL fails if the lock already exists; that lock belongs to another writer, so this return
    // leaves it in place.
    UniqueFd locked(::openat(folder->get(), lock.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, facts->st_mode & 07777));
    if (!locked)
        return false;
    // The umask may have cut the mode given to openat, so it is set again.
    bool const written = ::fchmod(locked.get(), facts->st_mode & 07777) == 0 &&
                         write_all(locked.get(), commit + "\n").has_value();
    bool const closed = ::close(locked.release()) == 0;
    // The rename swaps the content in one step and consumes the lock; on failure our own lock is
    // removed.
    if (written && closed && ::renameat(folder->get(), lock.c_str(), folder->get(), name.c_str()) == 0)
        return true;
    ::unlinkat(folder->get(), lock.c_str(), 0);
    return false;
}

} // namespace tamsu
