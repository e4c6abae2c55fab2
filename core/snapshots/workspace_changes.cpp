/*
 * Finds which files of a workspace differ from its index entries by their stat data, without
 * reading any content. `ChangesWalk` first maps the entries by path and collects their parent
 * folders, then lists the folders on one thread, examines the files in parallel and classifies the
 * results on one thread again. Entries that no file matched are reported as deleted. Cases the
 * comparison cannot settle set `needs_full_staging` and the walk carries on, while a folder that
 * cannot be opened ends it with an error.
 */
#include "core/snapshots/workspace_changes.h"

#include "core/snapshots/parallel_parts.h"
#include "core/support/error.h"
#include "core/support/safe_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace tamsu {

namespace {

// Deeper folders are left to git rather than holding a descriptor open for each level.
constexpr int deepest_walk = 256;

// True only if the file can be taken as unchanged. With an index written at 100 s and 500 ns, an
// entry modified at 100 s and 500 ns is refused, while one at 100 s and 499 ns goes on to the
// field comparison.
bool believed(IndexEntry const& entry, struct stat const& facts, struct timespec index_mtime) {
    if ((entry.mode & S_IFMT) != (facts.st_mode & S_IFMT))
        return false;
    // Of the permissions only the owner's execute bit counts, so going from 0644 to 0600 is no
    // change by this test.
    if (S_ISREG(facts.st_mode) && (entry.mode & S_IXUSR) != (facts.st_mode & S_IXUSR))
        return false;
    // Changed in the same moment as the index was written, a file may have changed again after
    // git looked at it without its stat data showing it: git compares such a file's content.
    if (entry.mtime_seconds > static_cast<std::uint32_t>(index_mtime.tv_sec) ||
        (entry.mtime_seconds == static_cast<std::uint32_t>(index_mtime.tv_sec) &&
         entry.mtime_nanoseconds >= static_cast<std::uint32_t>(index_mtime.tv_nsec)))
        return false;
    // The entry's fields hold 32 bits, so the stat values are cut the same way before comparing: a
    // file of 5368709120 bytes matches a stored size of 1073741824.
    return entry.mtime_seconds == static_cast<std::uint32_t>(facts.st_mtim.tv_sec) &&
           entry.mtime_nanoseconds == static_cast<std::uint32_t>(facts.st_mtim.tv_nsec) &&
           entry.ctime_seconds == static_cast<std::uint32_t>(facts.st_ctim.tv_sec) &&
           entry.ctime_nanoseconds == static_cast<std::uint32_t>(facts.st_ctim.tv_nsec) &&
           entry.inode == static_cast<std::uint32_t>(facts.st_ino) &&
           entry.size == static_cast<std::uint32_t>(facts.st_size);
}

class ChangesWalk {
  public:
    ChangesWalk(std::vector<IndexEntry> const& entries, struct timespec index_mtime,
                std::string_view never_staged)
        : m_entries(entries), m_index_mtime(index_mtime), m_never_staged(never_staged),
          m_seen(entries.size()) {
        m_positions.reserve(entries.size());
        m_files.reserve(entries.size());
        m_changes.kept.reserve(entries.size());
        for (std::size_t at = 0; at < entries.size(); ++at) {
            std::string_view const path = entries[at].path;
            m_positions.emplace(path, at);
            // Every parent folder is collected: "a/b/c.txt" adds "a" and "a/b". `look_at` enters
            // only folders found in this set.
            for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
                 slash = path.find('/', slash + 1))
                m_folders.emplace(path.substr(0, slash));
            if (path.starts_with(never_staged))
                m_changes.needs_full_staging = true;
        }
    }

    Result<WorkspaceChanges> run(std::filesystem::path const& workspace) {
        auto const root = TRY(open_folder(workspace));
        // `list` gives its descriptor to the directory stream, which closes it, while `root` is
        // still needed for the examinations below.
        UniqueFd listed(::fcntl(root.get(), F_DUPFD_CLOEXEC, 0));
        if (!listed)
            return last_os_error();
        TRY(list(std::move(listed), std::string(), 0));
        // The folders are listed by one thread, the files examined by several: most of the time goes
        // to the examinations, one system call each.
        std::vector<Examined> examined(m_files.size());
        constexpr std::size_t worth_a_thread = 1024;
        in_parallel_parts(m_files.size(), worth_a_thread, [&](std::size_t from, std::size_t to) {
            // A descriptor of its own: threads sharing one contend for its reference count.
            UniqueFd const own(::fcntl(root.get(), F_DUPFD_CLOEXEC, 0));
            // If no duplicate could be made, the shared descriptor gives the same results.
            int const folder = own ? own.get() : root.get();
            for (std::size_t at = from; at < to; ++at)
                examined[at] = examine(folder, m_files[at]);
        });
        // Kept on one thread: `classify` appends to shared lists, and `m_seen` packs its flags
        // into shared words, so even writes to different elements would race.
        for (std::size_t at = 0; at < m_files.size(); ++at)
            classify(root.get(), std::move(m_files[at]), examined[at]);
        // Entries below a folder left out for its depth are unseen as well, so this list has to be
        // read together with `needs_full_staging`.
        for (std::size_t at = 0; at < m_entries.size(); ++at) {
            if (!m_seen[at])
                m_changes.deleted.push_back(m_entries[at].path);
        }
        // Moves the result out of the member, so a walk can be run only once.
        return std::move(m_changes);
    }

  private:
    // Lists the open folder, which the listing takes over.
    Result<void> list(UniqueFd folder, std::string const& prefix, int depth) {
        if (depth > deepest_walk) {
            m_changes.needs_full_staging = true;
            return {};
        }
        DIR* const listing = ::fdopendir(folder.get());
        if (listing == nullptr)
            return last_os_error();
        // From here the stream owns the descriptor and `closedir` closes it; keeping it in
        // `folder` would close it twice. The number stays valid for `look_at` until then.
        int const listed = folder.release();
        Result<void> outcome;
        while (dirent const* item = ::readdir(listing)) {
            std::string_view const name = item->d_name;
            if (name == "." || name == ".." || name == ".git")
                continue;
            // An error leaves the loop rather than the function, so the stream is closed on that
            // path too.
            outcome = look_at(listed, prefix, item->d_name, item->d_type, depth);
            if (!outcome)
                break;
        }
        ::closedir(listing);
        return outcome;
    }

    Result<void> look_at(int folder, std::string const& prefix, char const* name, unsigned char type,
                         int depth) {
        std::string path = prefix + name;
        if (path.starts_with(m_never_staged))
            return {};
        // Some file systems do not report the type. Only folder or not matters here, so everything
        // else, links included, passes as a regular file until `examine` reads its real type.
        if (type == DT_UNKNOWN) {
            struct stat facts {};
            if (::fstatat(folder, name, &facts, AT_SYMLINK_NOFOLLOW) != 0)
                return {}; // gone meanwhile: what git finds is what counts
            type = S_ISDIR(facts.st_mode) ? DT_DIR : DT_REG;
        }
        if (type != DT_DIR) {
            m_files.push_back(std::move(path));
            return {};
        }
        if (m_positions.contains(path))
            m_changes.needs_full_staging = true;
        // With no indexed file below it, the folder is reported as a whole and never entered,
        // which spares walking large untracked trees.
        if (!m_folders.contains(path)) {
            m_changes.unindexed.push_back(path + "/");
            return {};
        }
        // `O_NOFOLLOW` makes the open fail if the folder was replaced by a link since it was
        // listed, so the walk is not led out of the workspace.
        UniqueFd inner(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inner)
            return last_os_error();
        return list(std::move(inner), path + "/", depth + 1);
    }

    // What one file's stat data say, found by one of the examining threads.
    struct Examined {
        // Empty when the file could not be examined, as when it is gone.
        std::optional<struct stat> facts;
        std::optional<std::size_t> position; // in the index
        bool believed = false;
    };

    // Runs on several threads at once, so it only reads the maps and entries.
    Examined examine(int root, std::string const& path) const {
        Examined examined;
        struct stat found {};
        if (::fstatat(root, path.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0)
            return examined;
        examined.facts = found;
        if (auto const indexed = m_positions.find(path); indexed != m_positions.end()) {
            examined.position = indexed->second;
            examined.believed = believed(m_entries[indexed->second], found, m_index_mtime);
        }
        return examined;
    }

    void classify(int root, std::string path, Examined const& examined) {
        if (!examined.facts)
            return; // gone meanwhile: what git finds is what counts
        auto const& facts = *examined.facts;
        if (S_ISDIR(facts.st_mode)) {
            m_changes.needs_full_staging = true; // became a folder since it was listed
            return;
        }
        // An indexed path that turned into a pipe or device stays unseen here and is therefore
        // reported as deleted.
        if (!S_ISREG(facts.st_mode) && !S_ISLNK(facts.st_mode))
            return; // git takes neither pipes nor devices
        if (!examined.position) {
            m_changes.unindexed.push_back(std::move(path));
            return;
        }
        m_seen[*examined.position] = true;
        // Copied, because the path is moved into `kept` below: a changed file appears in both
        // lists.
        if (!examined.believed)
            m_changes.changed.push_back(path);
        // A link counts with its target's size: one pointing to a 5000-byte file is kept with
        // 5000. A dangling link, or one to a folder, counts 0.
        std::uint64_t size = S_ISREG(facts.st_mode) ? static_cast<std::uint64_t>(facts.st_size) : 0;
        if (S_ISLNK(facts.st_mode)) {
            struct stat target {};
            if (::fstatat(root, path.c_str(), &target, 0) == 0 && S_ISREG(target.st_mode))
                size = static_cast<std::uint64_t>(target.st_size);
        }
        m_changes.kept.push_back({std::move(path), size});
    }

    // The entries are held by reference, and the views in `m_positions` and `m_folders` point into
    // their paths, so the caller's vector must outlive the walk unchanged.
    std::vector<IndexEntry> const& m_entries;
    struct timespec m_index_mtime;
    std::string_view m_never_staged;
    std::vector<bool> m_seen;
    std::unordered_map<std::string_view, std::size_t> m_positions;
    std::unordered_set<std::string_view> m_folders;
    std::vector<std::string> m_files; // relative to the workspace, not yet examined
    WorkspaceChanges m_changes;
};

} // namespace

Result<WorkspaceChanges> workspace_changes(std::filesystem::path const& workspace,
                                           std::vector<IndexEntry> const& entries,
                                           struct timespec index_mtime, std::string_view never_staged) {
    return ChangesWalk(entries, index_mtime, never_staged).run(workspace);
}

} // namespace tamsu
