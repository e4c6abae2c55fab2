/*
 * Watches folder trees with inotify, one watch per folder, and passes changes to a handler. A
 * thread of its own waits for inotify events or for the wake descriptor, which the destructor
 * writes to stop it. The map from watch descriptor to folder path turns events into full paths;
 * that thread and the callers of watch_recursive share it under m_mutex. The handler is called
 * without the lock, on the watcher's thread and, for subfolders that watch_recursive could not
 * watch, on its caller's.
 */
#include "core/support/unique_fd.h"
#include "tamsu/platform/file_watcher.h"

#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace tamsu::platform {

namespace {

// The last two are flags, not events: only folders get a watch, and a link is refused, not
// followed.
constexpr std::uint32_t watched_changes = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
                                          IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                          IN_ONLYDIR | IN_DONT_FOLLOW;

// The first match wins. Both halves of a move count as Modify, and a change of attributes alone
// falls through to Other.
FileEventKind kind_of(std::uint32_t mask) {
    if (mask & IN_CREATE)
        return FileEventKind::Create;
    if (mask & (IN_DELETE | IN_DELETE_SELF))
        return FileEventKind::Remove;
    if (mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF))
        return FileEventKind::Modify;
    return FileEventKind::Other;
}

class InotifyWatcher final : public FileWatcher {
  public:
    InotifyWatcher(UniqueFd inotify, UniqueFd wake, FileEventHandler handler, std::size_t most_folders)
        : m_inotify(std::move(inotify)), m_wake(std::move(wake)), m_handler(std::move(handler)),
          m_most_folders(most_folders), m_thread([this] { run(); }) {}

    // Must not run on the watcher's thread, so not from a handler call made there: a thread cannot
    // join itself.
    ~InotifyWatcher() override {
        std::uint64_t const one = 1;
        (void)!::write(m_wake.get(), &one, sizeof one);
        m_thread.join();
    }

    Result<void> watch_recursive(std::filesystem::path const& folder) override {
        // Filled under the lock but reported after it, so a handler that calls watch_recursive
        // does not deadlock on m_mutex.
        std::vector<FileEvent> unwatched;
        {
            std::lock_guard lock(m_mutex);
            TRY(add_watch(folder));
            add_subfolders(folder, unwatched);
        }
        report(unwatched);
        return {};
    }

  private:
    Result<void> add_watch(std::filesystem::path const& folder) {
        // With a limit of 2 on a new watcher, the folder and the first subfolder met are watched;
        // the next one gets this error, which add_subfolders reports as Unwatched.
        if (m_folders.size() >= m_most_folders)
            return Error(os_error_text(ENOSPC));
        int const watch = ::inotify_add_watch(m_inotify.get(), folder.c_str(), watched_changes);
        if (watch < 0)
            return last_os_error();
        // inotify returns the same descriptor for a folder it already watches, so adding it again
        // only renews the path, as after a move within the tree.
        m_folders.insert_or_assign(watch, folder);
        return {};
    }

    // Folders that vanish or cannot be read while we walk are skipped; links are not followed. A
    // folder that cannot be watched is reported, and its subtree is not walked.
    void add_subfolders(std::filesystem::path const& folder, std::vector<FileEvent>& unwatched) {
        std::error_code error;
        std::filesystem::recursive_directory_iterator walk(
            folder, std::filesystem::directory_options::skip_permission_denied, error);
        for (auto const end = std::filesystem::recursive_directory_iterator(); !error && walk != end;
             walk.increment(error)) {
            std::error_code type_error;
            if (!walk->is_directory(type_error) || walk->is_symlink(type_error))
                continue;
            if (auto added = add_watch(walk->path()); !added) {
                // A folder that vanished in the meantime is no loss; only one that is still there
                // is reported.
                if (std::filesystem::exists(walk->path(), type_error))
                    unwatched.push_back({FileEventKind::Unwatched, {walk->path()}, added.error().text()});
                walk.disable_recursion_pending();
            }
        }
    }

    void report(std::vector<FileEvent> const& events) {
        for (auto const& event : events)
            m_handler(event);
    }

    void run() {
        pollfd fds[2] = {{m_inotify.get(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}};
        // Room for at least 64 events with the longest names, aligned because the bytes are read
        // as inotify_event.
        alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
        while (true) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                m_handler(last_os_error());
                return;
            }
            if (fds[1].revents != 0)
                return;
            ssize_t const got = ::read(m_inotify.get(), buffer, sizeof buffer);
            if (got <= 0) {
                if (got < 0 && errno != EINTR && errno != EAGAIN)
                    m_handler(last_os_error());
                continue;
            }
            for (char const* at = buffer; at < buffer + got;) {
                auto const* event = reinterpret_cast<inotify_event const*>(at);
                // Each event is followed by len bytes of name, padding included, so this lands on
                // the next one.
                at += sizeof(inotify_event) + event->len;
                handle(*event);
            }
        }
    }

    void handle(inotify_event const& event) {
        // The kernel's queue overflowed and events were lost; an Other event without a path says
        // so.
        if (event.mask & IN_Q_OVERFLOW) {
            m_handler(FileEvent{FileEventKind::Other, {}});
            return;
        }
        std::filesystem::path path;
        std::vector<FileEvent> unwatched;
        {
            std::lock_guard lock(m_mutex);
            auto const found = m_folders.find(event.wd);
            if (found == m_folders.end())
                return;
            path = found->second;
            // The kernel has removed this watch, for example after the folder was deleted;
            // forgetting it also frees a place under the limit.
            if (event.mask & IN_IGNORED) {
                m_folders.erase(found);
                return;
            }
            if (event.len > 0)
                path /= event.name;
            // A new folder is watched with what is already in it; its content made before the
            // watch existed is covered by this event.
            if ((event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO))) {
                if (auto added = add_watch(path))
                    add_subfolders(path, unwatched);
                else if (std::error_code gone; std::filesystem::exists(path, gone))
                    unwatched.push_back({FileEventKind::Unwatched, {path}, added.error().text()});
            }
        }
        m_handler(FileEvent{kind_of(event.mask), {std::move(path)}});
        report(unwatched);
    }

    UniqueFd m_inotify;
    UniqueFd m_wake;
    FileEventHandler m_handler;
    std::size_t m_most_folders;
    std::mutex m_mutex;
    std::map<int, std::filesystem::path> m_folders;
    // Declared last so that the thread starts after the members that run uses are built.
    std::thread m_thread;
};

} // namespace

Result<std::unique_ptr<FileWatcher>> FileWatcher::create(FileEventHandler handler, std::size_t most_folders) {
    UniqueFd inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!inotify)
        return last_os_error();
    UniqueFd wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!wake)
        return last_os_error();
    // Starting the thread throws when the system cannot provide one.
    try {
        return std::unique_ptr<FileWatcher>(std::make_unique<InotifyWatcher>(
            std::move(inotify), std::move(wake), std::move(handler), most_folders));
    } catch (std::system_error const& failure) {
        return Error(failure.what());
    }
}

} // namespace tamsu::platform
