/*
 * Reads, writes, replaces and copies files relative to open folder descriptors. Names are checked
 * to be single entries, and existing entries are opened without following links and then checked
 * by type on the descriptor, so the file examined is the one used. Content is either put under a
 * temporary name and renamed into place, or written into the file itself, where a failure can
 * leave it incomplete unless the function undoes it. Functions that write finish with a checked
 * close, so an error reported only then still reaches the caller.
 */
#include "core/support/safe_files.h"

#include "core/support/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

namespace tamsu {

namespace {

// A name that a folder can hold: anything else would reach past the folder it is taken in.
bool is_single_name(std::string const& name) {
    // A zero byte would end the name early in the system call, which would then act on another
    // name than the one checked here.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

Error not_a_single_name() {
    return Error(os_error_text(EINVAL));
}

Error not_a_regular_file() {
    return Error("not a regular file");
}

// Opens an entry without following a link and without waiting on a pipe, and makes sure that it
// is a regular file before anything is read or written.
Result<UniqueFd> open_regular_file_at(int folder, std::string const& name, int flags) {
    if (!is_single_name(name))
        return not_a_single_name();
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from waiting for a pipe's
    // other end. The mode matters only when `flags` holds O_CREAT.
    UniqueFd file(::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                           new_file_mode(FileAccess::Shared)));
    if (!file)
        return last_os_error();
    struct stat facts {};
    if (::fstat(file.get(), &facts) != 0)
        return last_os_error();
    if (!S_ISREG(facts.st_mode))
        return not_a_regular_file();
    return file;
}

Result<void> close_checked(UniqueFd& file) {
    // Released first, so that the destructor does not close the same number again, which might
    // belong to another file by then.
    if (::close(file.release()) != 0)
        return last_os_error();
    return {};
}

} // namespace

mode_t copied_mode(mode_t source) {
    // A mask can only take bits away: a copy never gains a permission its source lacked, and the
    // file type bits of a stat mode fall out too.
    return source & new_folder_mode(FileAccess::Shared);
}

Result<UniqueFd> open_folder(std::filesystem::path const& folder) {
    UniqueFd opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened)
        return last_os_error();
    return opened;
}

Result<UniqueFd> enter_folder(int parent, std::string const& name, MissingFolder missing) {
    if (!is_single_name(name))
        return not_a_single_name();
    // An existing entry of any kind is accepted here; the open below decides whether it is a real
    // folder. Creating first and tolerating EEXIST also copes with another process making the
    // folder at the same moment.
    if (missing == MissingFolder::Create &&
        ::mkdirat(parent, name.c_str(), new_folder_mode(FileAccess::Shared)) != 0 && errno != EEXIST)
        return last_os_error();
    UniqueFd opened(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened)
        return last_os_error();
    return opened;
}

std::optional<struct stat> entry_facts(int folder, std::string const& name) {
    struct stat facts {};
    if (!is_single_name(name) || ::fstatat(folder, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return facts;
}

Result<std::string> write_temporary_file_at(int folder, std::function<Result<void>(int)> const& fill,
                                            std::optional<mode_t> mode) {
    // The name does not grow with the target's, so that the longest name a folder can hold can
    // still be written.
    std::string const name = unnamed_temporary_file_name();
    // O_EXCL guarantees a new file: an entry already under this name, even a link, makes the open
    // fail rather than be reused.
    UniqueFd file(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           new_file_mode(FileAccess::Shared)));
    if (!file)
        return last_os_error();
    auto written = [&]() -> Result<void> {
        // Set explicitly, since the umask trims the mode given at creation. The mask drops the
        // file type that a stat mode carries: 0100644 becomes 0644.
        if (mode && ::fchmod(file.get(), *mode & 07777) != 0)
            return last_os_error();
        TRY(fill(file.get()));
        // The content is flushed before the caller can rename the file into place, so the final
        // name is not given to data that the disk has yet to receive.
        if (::fsync(file.get()) != 0)
            return last_os_error();
        return close_checked(file);
    }();
    if (!written) {
        file.reset();
        ::unlinkat(folder, name.c_str(), 0);
        return written.error();
    }
    return name;
}

Result<void> replace_file_at(int folder, std::string const& name, std::string_view content) {
    if (!is_single_name(name))
        return not_a_single_name();
    std::optional<mode_t> mode;
    // Only a regular file passes on its mode; the bits of a link or a folder say nothing about the
    // new file.
    if (auto const old = entry_facts(folder, name); old && S_ISREG(old->st_mode))
        mode = old->st_mode;
    auto const temporary = TRY(write_temporary_file_at(
        folder, [&](int file) { return write_all(file, content); }, mode));
    // Both names are in the same folder, hence on one file system, where a rename swaps the entry
    // in one step. It fails when a folder stands at `name`, and the temporary file is then
    // removed.
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        // Taken before the removal, which may change errno.
        auto const failed = last_os_error();
        ::unlinkat(folder, temporary.c_str(), 0);
        return failed;
    }
    return {};
}

Result<void> check_replaceable_at(int folder, std::string const& name) {
    auto const facts = entry_facts(folder, name);
    // A missing entry or a link passes, as there is no regular file whose protection would be
    // overridden.
    if (!facts || !S_ISREG(facts->st_mode))
        return {};
    // Mode 0444 has none of these bits and is refused here, because the access check below would
    // let the superuser through.
    if ((facts->st_mode & 0222) == 0)
        return Error(os_error_text(EACCES));
    // AT_EACCESS asks for the effective user and group, the ones an actual open would be judged
    // by.
    if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0)
        return last_os_error();
    return {};
}

Result<void> replace_writable_file(std::filesystem::path const& path, std::string_view content) {
    // A path such as "folder/" ends without a name and is answered as a directory. A bare name has
    // no parent path, so the current folder is used for it.
    if (!path.has_filename())
        return Error(os_error_text(EISDIR));
    auto const folder = TRY(open_folder(path.has_parent_path() ? path.parent_path() : "."));
    std::string const name = path.filename();
    TRY(check_replaceable_at(folder.get(), name));
    return replace_file_at(folder.get(), name, content);
}

Result<void> write_file_at(int folder, std::string const& name, std::string_view content) {
    auto file = TRY(open_regular_file_at(folder, name, O_WRONLY | O_CREAT));
    // Emptied only after the type check, which O_TRUNC in the open would precede. From here on a
    // failure leaves the file empty or partly written.
    if (::ftruncate(file.get(), 0) != 0)
        return last_os_error();
    TRY(write_all(file.get(), content));
    return close_checked(file);
}

Result<void> append_to_file_at(int folder, std::string const& name, std::string_view text) {
    auto file = TRY(open_regular_file_at(folder, name, O_WRONLY | O_APPEND | O_CREAT));
    struct stat before {};
    // The size to return to if the write fails. Cutting back to it would also drop what another
    // writer appended meanwhile, so appenders must not overlap.
    if (::fstat(file.get(), &before) != 0)
        return last_os_error();
    if (auto written = write_all(file.get(), text); !written) {
        // What part of the text reached the file goes again: the file is as it was, not torn.
        (void)::ftruncate(file.get(), before.st_size);
        return written.error();
    }
    return close_checked(file);
}

Result<std::string> read_file_at(int folder, std::string const& name, std::uint64_t limit) {
    auto const file = TRY(open_regular_file_at(folder, name, O_RDONLY));
    auto content = TRY(read_descriptor(file.get(), limit));
    // Content of exactly `limit` bytes is still accepted.
    if (content.size() > limit)
        return file_too_large_error(name, limit);
    return content;
}

// Copies from the source's current position to its end, so a freshly opened source gives the whole
// file. The target must not be open for appending, which sendfile refuses on Linux.
Result<void> copy_contents(int source, int target) {
    struct stat facts {};
    if (::fstat(source, &facts) != 0 || ::fchmod(target, copied_mode(facts.st_mode)) != 0)
        return last_os_error();
    while (true) {
        // With no offset given, each call advances both file positions, so a short or interrupted
        // transfer continues where it stopped. Zero bytes mean the end of the source.
        ssize_t const sent = ::sendfile(target, source, nullptr, 1 << 30);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return last_os_error();
        }
        if (sent == 0)
            return {};
    }
}

Result<UniqueFd> open_regular_file(std::filesystem::path const& source) {
    // Without O_NONBLOCK, opening a pipe that has no writer would wait before its type could be
    // checked.
    UniqueFd file(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file)
        return last_os_error();
    struct stat facts {};
    if (::fstat(file.get(), &facts) != 0)
        return last_os_error();
    if (S_ISDIR(facts.st_mode))
        return Error(os_error_text(EISDIR));
    if (!S_ISREG(facts.st_mode))
        return not_a_regular_file();
    return file;
}

Result<void> copy_file_over_at(std::filesystem::path const& source, int folder, std::string const& name) {
    // The source is opened first, so a missing or unsuitable one fails before the target is
    // created or emptied.
    auto const from = TRY(open_regular_file(source));
    auto target = TRY(open_regular_file_at(folder, name, O_WRONLY | O_CREAT));
    if (::ftruncate(target.get(), 0) != 0)
        return last_os_error();
    TRY(copy_contents(from.get(), target.get()));
    return close_checked(target);
}

Result<bool> copy_file_if_absent_at(std::filesystem::path const& source, int folder,
                                    std::string const& name) {
    if (!is_single_name(name))
        return not_a_single_name();
    auto const from = TRY(open_regular_file(source));
    while (true) {
        // The exclusive creation is itself the test for absence, so nothing can appear between a
        // check and the creation and then be overwritten.
        UniqueFd target(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 new_file_mode(FileAccess::Shared)));
        if (target) {
            auto copied = copy_contents(from.get(), target.get());
            // A failed close counts as a failed copy, and the new entry is removed as well.
            if (copied)
                copied = close_checked(target);
            if (!copied) {
                // Half a file would be kept by every later copy; without it the next one completes.
                target.reset();
                ::unlinkat(folder, name.c_str(), 0);
                return copied.error();
            }
            return true;
        }
        if (errno != EEXIST)
            return last_os_error();
        auto const there = entry_facts(folder, name);
        struct stat followed {};
        // The entry is a link, yet examining it with links followed fails. A file, a folder or a
        // link that resolves makes this false, and the function then leaves it alone.
        bool const leads_nowhere =
            there && S_ISLNK(there->st_mode) && ::fstatat(folder, name.c_str(), &followed, 0) != 0;
        if (!leads_nowhere)
            return false;
        // ENOENT means that the link has already gone, which serves as well. The loop then tries
        // the exclusive creation again, and whatever took the name in the meantime is judged anew.
        if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
            return last_os_error();
    }
}

} // namespace tamsu
