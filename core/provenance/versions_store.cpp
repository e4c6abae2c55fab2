/*
 * Keeps copies of file versions under the workspace's data folder, reads them back and removes old
 * ones when the store outgrows its budget. Saving reads the source between two looks at its size
 * and time, creates the copy as a new file and leaves the flush to a list the caller can share
 * among many copies. Loading goes from the log record to the copy and checks name, size and hash
 * before it gives out bytes. Pruning removes files only, and the log keeps its records, so a
 * recorded copy may be gone.
 */
#include "core/provenance/versions_store.h"

#include "core/provenance/provenance_listing.h"
#include "core/provenance/workspace_names.h"
#include "core/support/files.h"
#include "core/support/hashing.h"
#include "core/support/path_text.h"
#include "core/support/unique_fd.h"
#include "core/workspace/data_folder.h"
#include "core/workspace/locations.h"
#include "core/workspace/root_scope.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tamsu {

namespace {

bool is_plain_visible_name(std::string_view name) {
    return !name.empty() && !name.starts_with('.');
}

// Checks each "/"-separated name in turn. "a/b.txt" passes; "a/.b/c" fails on the hidden folder,
// and "a//b", "a/" and an empty path fail on an empty name.
bool every_name_plain_and_visible(std::string_view relative_path) {
    std::size_t start = 0;
    while (true) {
        std::size_t const end = relative_path.find('/', start);
        // For the last name `end` is `npos`; the count is then far too large, and `substr` stops
        // at the end of the text.
        if (!is_plain_visible_name(relative_path.substr(start, end - start)))
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

// Size and time tell whether a file changed while it was read; the permissions are carried along
// for the copy.
struct FileStamp {
    std::uint64_t size = 0;
    timespec modified{};
    mode_t permissions = 0;
};

std::optional<FileStamp> stamp_of(std::filesystem::path const& path) {
    struct stat info {};
    // `lstat` looks at the name itself, so a link gives no stamp even when it leads to a regular
    // file.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // Only the read, write and execute bits are kept, so a copy never takes on set-user-ID or
    // similar bits.
    return FileStamp{static_cast<std::uint64_t>(info.st_size), info.st_mtim, info.st_mode & 0777};
}

// Permissions are left out: a change of mode alone does not make the bytes that were read wrong.
bool same_stamp(FileStamp const& a, FileStamp const& b) {
    return a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec;
}

// Creates the copy as a new file; an existing name is never opened for writing, and a link in its
// place is refused. The copy is as private as its source: it is born readable by the owner only
// and takes the source's permission bits once it is full. Its bytes start on their way to the
// disk; the flush that waits for them comes later.
enum class CreateOutcome { Created, Exists, Failed };

CreateOutcome create_copy(std::filesystem::path const& path, std::string_view bytes, mode_t permissions) {
    // `O_EXCL` makes creation fail when the name exists, which is how the caller learns of a copy
    // left by an earlier attempt.
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) {
        if (errno == EEXIST)
            return CreateOutcome::Exists;
        return CreateOutcome::Failed;
    }
    // `fchmod` sets the bits exactly, where the mode given to `open` is narrowed by the umask. A
    // length of 0 in `sync_file_range` means up to the end of the file; it starts the write-out
    // but is no promise that the data is on the disk.
    if (!write_all(file.get(), bytes) || ::fchmod(file.get(), permissions) != 0 ||
        ::sync_file_range(file.get(), 0, 0, SYNC_FILE_RANGE_WRITE) != 0) {
        file.reset();
        std::error_code ignored;
        // A partly written copy must not stay: the next attempt at this version would find the
        // name taken, see different bytes and go without a copy.
        std::filesystem::remove(path, ignored);
        return CreateOutcome::Failed;
    }
    return CreateOutcome::Created;
}

// The folders from `folder` up that do not exist yet, nearest first.
std::vector<std::filesystem::path> missing_folders(std::filesystem::path folder) {
    std::vector<std::filesystem::path> missing;
    std::error_code error;
    while (!folder.empty() && !std::filesystem::exists(folder, error) && !error) {
        missing.push_back(folder);
        // The root is its own parent; without this stop the loop would not end there.
        if (folder == folder.parent_path())
            break;
        folder = folder.parent_path();
    }
    return missing;
}

struct StoredCopy {
    std::filesystem::path path;
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
};

// Walks the store with a list of folders still to visit instead of recursion. What cannot be read
// is passed over, so the total that pruning works with may be too low, but one bad entry does not
// stop it.
std::vector<StoredCopy> stored_copies(std::filesystem::path const& store) {
    std::vector<StoredCopy> copies;
    std::vector<std::filesystem::path> folders{store};
    while (!folders.empty()) {
        std::filesystem::path const folder = std::move(folders.back());
        folders.pop_back();
        std::error_code error;
        std::filesystem::directory_iterator entries(folder, error);
        if (error)
            continue;
        for (auto const& entry : entries) {
            std::error_code entry_error;
            auto const status = entry.symlink_status(entry_error);
            // Links are neither followed nor listed, which keeps the walk inside the store and
            // free of loops.
            if (entry_error || std::filesystem::is_symlink(status))
                continue;
            if (std::filesystem::is_directory(status)) {
                folders.push_back(entry.path());
                continue;
            }
            auto const modified = entry.last_write_time(entry_error);
            if (entry_error)
                continue;
            auto const size = entry.file_size(entry_error);
            if (entry_error)
                continue;
            copies.push_back({entry.path(), modified, size});
        }
    }
    return copies;
}

} // namespace

std::optional<std::string> read_file_capped(std::filesystem::path const& path, std::uint64_t limit) {
    // `O_NONBLOCK` keeps the open from hanging on a pipe with no writer. The type is then checked
    // on the open descriptor, so the file that was checked is the file that is read.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat facts {};
    if (!file || ::fstat(file.get(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return std::nullopt;
    auto bytes = read_descriptor(file.get(), limit);
    // The length is judged by the bytes read, not by the size reported earlier, as the file may
    // have grown in between.
    if (!bytes || bytes->size() > limit)
        return std::nullopt;
    return std::move(*bytes);
}

// Puts the version before the last extension: "notes/a.txt" at version 3 becomes
// ".veyra/versions/notes/a.v3.txt", and "data.tar.gz" becomes "data.tar.v3.gz". Loading and
// pruning compare recorded names with this result, so a change here cuts existing records off from
// their copies.
std::string saved_version_path(std::string_view relative_path, std::uint32_t version) {
    std::string const number = std::to_string(version);
    std::size_t const dot = relative_path.rfind('.');
    // A dot counts only in the last name and not at the very start of the path. "run.d/out" has
    // its dot in the folder, so it becomes "run.d/out.v3".
    bool const has_extension = dot != std::string_view::npos && dot != 0 &&
                               relative_path.find_first_of("/\\", dot + 1) == std::string_view::npos;
    std::string name;
    if (has_extension)
        name = std::string(relative_path.substr(0, dot)) + ".v" + number + "." +
               std::string(relative_path.substr(dot + 1));
    else
        name = std::string(relative_path) + ".v" + number;
    return ".veyra/versions/" + name;
}

void PendingFlushes::add_file(std::filesystem::path file) {
    m_files.push_back(std::move(file));
}

void PendingFlushes::add_folder(std::filesystem::path folder) {
    m_folders.insert(std::move(folder));
}

// Goes on after a failure so that as much as possible reaches the disk, and answers true only when
// every flush worked.
bool PendingFlushes::flush_all() {
    bool flushed = true;
    for (auto const& file : m_files) {
        UniqueFd handle(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!handle || ::fsync(handle.get()) != 0)
            flushed = false;
    }
    // Flushing a file does not make its name durable; that takes a flush of the folder that holds
    // it.
    for (auto const& folder : m_folders) {
        UniqueFd handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!handle || ::fsync(handle.get()) != 0)
            flushed = false;
    }
    // The lists are emptied after a failure too, so a second call would have nothing to flush and
    // answer true. The first answer is the one to keep.
    m_files.clear();
    m_folders.clear();
    return flushed;
}

std::optional<VersionSnapshot> save_version_snapshot(std::filesystem::path const& workspace,
                                                     std::string_view relative_path, std::uint32_t version,
                                                     std::uint64_t limit) {
    PendingFlushes pending;
    auto snapshot = save_version_snapshot(workspace, relative_path, version, limit, pending);
    // A copy that may not be on the disk is not reported, though the file itself can remain in the
    // store.
    if (!pending.flush_all())
        return std::nullopt;
    return snapshot;
}

// Gives none whenever a faithful copy cannot be had, without saying why. A returned snapshot is
// not durable yet: the caller must run `flush_all` on `pending` before it writes a record that
// names it.
std::optional<VersionSnapshot> save_version_snapshot(std::filesystem::path const& workspace,
                                                     std::string_view relative_path, std::uint32_t version,
                                                     std::uint64_t limit, PendingFlushes& pending) {
    // Hidden names are refused, which also keeps the store, itself under a folder with a leading
    // dot, from being copied into itself.
    if (!every_name_plain_and_visible(relative_path))
        return std::nullopt;
    auto const file = resolve_in_root(workspace, relative_path);
    if (!file)
        return std::nullopt;
    // The name as recorded must itself be the file: a link, even to a file inside, is not copied.
    auto const before = stamp_of(workspace / path_of_text(relative_path));
    // The caller can lower the limit for one copy but not raise it above the store's own.
    std::uint64_t const cap = std::min(limit, saved_copy_limit);
    if (!before || before->size > cap)
        return std::nullopt;
    auto const bytes = read_file_capped(*file, cap);
    auto const after = stamp_of(*file);
    // A write during the read shows as a changed size or time, and the copy is dropped, since the
    // bytes could be half old and half new.
    if (!bytes || !after || bytes->size() != before->size || !same_stamp(*before, *after))
        return std::nullopt;

    std::string const copy_name = saved_version_path(relative_path, version);
    std::filesystem::path const copy_path = workspace / copy_name;
    // A folder made now is on the disk only once the folder holding it is.
    for (auto const& created : missing_folders(copy_path.parent_path()))
        pending.add_folder(created.parent_path());
    // The missing folders had to be listed before this call, because afterwards they exist. For
    // ".veyra/versions/notes/a.v3.txt" the folder asked for is "versions/notes".
    auto const copy_folder = enter_workspace_data_dir(
        workspace,
        copy_path.parent_path().lexically_relative(workspace_data_dir(workspace)).generic_string());
    if (!copy_folder)
        return std::nullopt;

    // The hash is taken from the bytes in memory, the same ones that are written, so it describes
    // the copy even if the source changes now.
    VersionSnapshot const snapshot{copy_name, bytes->size(), sha256_file_hash(*bytes)};
    std::filesystem::path const copy_file = *copy_folder / copy_path.filename();
    switch (create_copy(copy_file, *bytes, before->permissions)) {
    case CreateOutcome::Created:
        pending.add_file(copy_file);
        pending.add_folder(*copy_folder);
        return snapshot;
    case CreateOutcome::Exists: {
        // An existing copy is never overwritten. It is accepted when its bytes equal the ones just
        // read; otherwise this version goes without a snapshot.
        auto const existing = read_file_capped(copy_file, saved_copy_limit);
        if (!existing || *existing != *bytes)
            return std::nullopt;
        // Left by a recording that ended before its record: perhaps never flushed.
        pending.add_file(copy_file);
        pending.add_folder(*copy_folder);
        return snapshot;
    }
    case CreateOutcome::Failed:
        return std::nullopt;
    }
    return std::nullopt;
}

// Removes the copies named in `first` in the order given, then the others from the oldest on,
// until the total fits. With a budget of 100 and copies of 10, 15 and 95 in that order, the total
// goes from 120 to 110 to 95, and the third stays.
void prune_versions_store(std::filesystem::path const& workspace, std::uint64_t budget,
                          std::vector<std::string> const& first) {
    auto copies = stored_copies(workspace_data_dir(workspace) / "versions");
    std::uintmax_t total = 0;
    for (auto const& copy : copies)
        total += copy.size;
    std::vector<StoredCopy> chosen;
    for (auto const& name : first) {
        auto const path = workspace / path_of_text(name);
        auto const found = std::find_if(copies.begin(), copies.end(),
                                        [&](StoredCopy const& copy) { return copy.path == path; });
        // A name from a record whose copy was pruned earlier is simply not in the store.
        if (found == copies.end())
            continue;
        chosen.push_back(*found);
        // Taken out of the general list so that the same copy is not tried twice and its size not
        // taken off twice.
        copies.erase(found);
    }
    // Size and path settle equal times, so the order does not depend on how the folder happened to
    // be listed.
    std::sort(copies.begin(), copies.end(), [](StoredCopy const& a, StoredCopy const& b) {
        if (a.modified != b.modified)
            return a.modified < b.modified;
        if (a.size != b.size)
            return a.size < b.size;
        return a.path < b.path;
    });
    chosen.insert(chosen.end(), copies.begin(), copies.end());
    for (auto const& copy : chosen) {
        // Checked before each removal, so a store within its budget loses nothing.
        if (total <= budget)
            return;
        std::error_code error;
        // The total shrinks only for a file that was really removed; after a failed removal the
        // loop makes up for it with the next copy.
        if (std::filesystem::remove(copy.path, error) && !error)
            total -= copy.size;
    }
}

Result<std::string> load_saved_version(std::filesystem::path const& workspace, std::string_view path,
                                       std::uint32_t version) {
    std::string const relative = TRY(resolve_in_workspace(workspace, path));
    auto const records = TRY(read_provenance_records(workspace, relative));
    // Should the log hold the same version twice, the first in log order is taken.
    auto const found = std::find_if(records.begin(), records.end(), [&](ProvenanceRecord const& record) {
        return record.version == version;
    });
    if (found == records.end())
        return Error("version not found");
    if (!found->snapshot)
        return Error("saved version unavailable");
    VersionSnapshot const& snapshot = *found->snapshot;
    // A record can only ever lead to the copy of its own path and version.
    if (snapshot.path != saved_version_path(relative, version) || snapshot.size > saved_copy_limit)
        return Error("invalid saved version");
    auto const copy = resolve_in_root(workspace, snapshot.path);
    if (!copy)
        return Error("saved version unavailable");
    std::error_code error;
    // The size is compared before any bytes are read, so a copy that was cut short or grew is
    // found cheaply.
    auto const size = std::filesystem::file_size(*copy, error);
    if (error)
        return Error("saved version unavailable");
    if (size != snapshot.size)
        return Error("saved version changed");
    auto bytes = read_file_capped(*copy, saved_copy_limit);
    if (!bytes)
        return Error("saved version unavailable");
    // Catches a change that left the length as it was, which the size check cannot see.
    if (sha256_file_hash(*bytes) != snapshot.hash)
        return Error("saved version changed");
    return std::move(*bytes);
}

// Compares whole contents in memory. False means both were read and differ; a copy or current file
// that cannot be read, or a current file above the size limit, is an error instead.
Result<bool> compare_saved_version(std::filesystem::path const& workspace, std::string_view path,
                                   std::uint32_t version) {
    std::string const saved = TRY(load_saved_version(workspace, path, version));
    auto const current_path = TRY(resolve_in_root(workspace, path));
    auto const current = read_file_capped(current_path, saved_copy_limit);
    if (!current)
        return Error("current file unavailable or too large");
    return *current == saved;
}

} // namespace tamsu
