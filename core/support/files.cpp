#include "core/support/files.h"

#include "core/support/random.h"
#include "core/support/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tamsu {

Result<void> write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t const written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return last_os_error();
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

namespace {

constexpr std::string_view temporary_suffix = ".tmp";
constexpr std::string_view unnamed_temporary_prefix = ".tamsu-";
constexpr std::size_t temporary_hex_digits = 16;

// The mode the replacement gets: that of the file it replaces, so a user's own choice stays, but
// never more open than `access` allows. None for a new file (or a link, which is replaced, never
// followed), which gets the mode of its creation.
std::optional<mode_t> kept_mode(std::filesystem::path const& target, FileAccess access) {
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode))
        return std::nullopt;
    mode_t mode = existing.st_mode & 07777;
    if (access == FileAccess::OwnerOnly)
        mode &= 0700;
    return mode;
}

Result<void> fill_temporary(int fd, std::string_view content, std::optional<mode_t> mode) {
    if (mode && ::fchmod(fd, *mode) != 0)
        return last_os_error();
    TRY(write_all(fd, content));
    if (::fsync(fd) != 0)
        return last_os_error();
    return {};
}

// Creates the temporary file (never over an existing file or a link) and writes it to disk; after
// a failure it is gone again.
Result<void> write_temporary(std::filesystem::path const& temporary, std::string_view content,
                             FileAccess access, std::optional<mode_t> mode) {
    // The mode is set at creation, so a secret is never readable by others, not even briefly.
    UniqueFd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode(access)));
    if (!file)
        return last_os_error();
    auto written = fill_temporary(file.get(), content, mode);
    if (written && ::close(file.release()) != 0)
        written = last_os_error();
    if (!written)
        ::unlink(temporary.c_str());
    return written;
}

// Makes the rename itself survive a crash. Some file systems cannot sync a folder; the new content
// is in place all the same, so that is no failure of the write.
void sync_folder(std::filesystem::path const& folder) {
    UniqueFd const handle(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle)
        (void)::fsync(handle.get());
}

bool is_hex_digit(char character) {
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f');
}

} // namespace

mode_t new_file_mode(FileAccess access) {
    return access == FileAccess::OwnerOnly ? 0600 : 0644;
}

mode_t new_folder_mode(FileAccess access) {
    return access == FileAccess::OwnerOnly ? 0700 : 0755;
}

Result<void> create_folders(std::filesystem::path const& folder, FileAccess access) {
    // The nearest folder that exists, then each missing one below it, made with its mode at once
    // so that it is never open to others for a moment.
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
        struct stat facts {};
        if (::stat(at.c_str(), &facts) == 0) {
            if (!S_ISDIR(facts.st_mode))
                return Error(os_error_text(ENOTDIR));
            break;
        }
        if (errno != ENOENT)
            return last_os_error();
        missing.push_back(at);
        if (at.parent_path() == at)
            break;
    }
    for (auto next = missing.rbegin(); next != missing.rend(); ++next) {
        // Another call may have made it meanwhile.
        if (::mkdir(next->c_str(), new_folder_mode(access)) != 0 && (errno != EEXIST || !is_folder(*next)))
            return last_os_error();
    }
    return {};
}

std::string temporary_file_name(std::string_view file_name) {
    return "." + std::string(file_name) + "." + random_hex(temporary_hex_digits / 2) +
           std::string(temporary_suffix);
}

bool is_temporary_file_name(std::string_view name) {
    std::size_t const tail = 1 + temporary_hex_digits + temporary_suffix.size();
    // A dot, at least one character of the file's own name, then the tail.
    if (name.size() < 2 + tail || !name.starts_with('.') || !name.ends_with(temporary_suffix))
        return false;
    std::string_view const hex_part = name.substr(name.size() - tail);
    return hex_part.starts_with('.') &&
           std::ranges::all_of(hex_part.substr(1, temporary_hex_digits), is_hex_digit);
}

std::string unnamed_temporary_file_name() {
    return std::string(unnamed_temporary_prefix) + random_hex(temporary_hex_digits / 2) +
           std::string(temporary_suffix);
}

bool is_unnamed_temporary_file_name(std::string_view name) {
    if (name.size() != unnamed_temporary_prefix.size() + temporary_hex_digits + temporary_suffix.size() ||
        !name.starts_with(unnamed_temporary_prefix) || !name.ends_with(temporary_suffix))
        return false;
    return std::ranges::all_of(name.substr(unnamed_temporary_prefix.size(), temporary_hex_digits),
                               is_hex_digit);
}

Result<void> write_file_durably(std::filesystem::path const& target, std::string_view content,
                                FileAccess access) {
    std::filesystem::path const parent = target.parent_path();
    std::string name = target.filename().string();
    if (name.empty())
        name = "config";
    std::filesystem::path const temporary = parent / temporary_file_name(name);

    TRY(write_temporary(temporary, content, access, kept_mode(target, access)));
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        Error failed = last_os_error();
        ::unlink(temporary.c_str());
        return failed;
    }
    sync_folder(parent);
    return {};
}

Result<void> write_file_atomic(std::filesystem::path const& target, std::string_view content,
                               FileAccess access) {
    if (!target.has_relative_path())
        return Error("config path has no parent directory");
    TRY(create_folders(target.parent_path()));
    return write_file_durably(target, content, access);
}

void remove_temporary_files(std::filesystem::path const& folder) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ignored;
        auto const name = entry->path().filename().string();
        if ((is_temporary_file_name(name) || is_unnamed_temporary_file_name(name)) &&
            !entry->is_symlink(ignored) && entry->is_regular_file(ignored))
            std::filesystem::remove(entry->path(), ignored);
    }
}

Error not_a_regular_file_error(std::filesystem::path const& path) {
    return Error(path.string() + " is not a regular file");
}

Error file_too_large_error(std::filesystem::path const& path, std::uint64_t limit) {
    return Error(path.string() + " is larger than " + std::to_string(limit) + " bytes");
}

Result<std::string> read_file(std::filesystem::path const& path, std::uint64_t limit) {
    // Non-blocking, so that opening a pipe with no writer never waits.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file)
        return last_os_error();
    struct stat facts {};
    if (::fstat(file.get(), &facts) != 0)
        return last_os_error();
    if (S_ISDIR(facts.st_mode))
        return Error(os_error_text(EISDIR));
    if (!S_ISREG(facts.st_mode))
        return not_a_regular_file_error(path);
    if (static_cast<std::uint64_t>(facts.st_size) > limit)
        return file_too_large_error(path, limit);
    auto content = TRY(read_descriptor(file.get(), limit));
    // The file may have grown since it was examined.
    if (content.size() > limit)
        return file_too_large_error(path, limit);
    return content;
}

Result<std::string> read_descriptor(int fd, std::optional<std::uint64_t> limit) {
    std::uint64_t const most = limit ? *limit + 1 : std::numeric_limits<std::uint64_t>::max();
    std::string content;
    // A regular file's size lets its bytes go straight into one buffer of the right size, with a
    // byte to spare to meet the end without growing it.
    std::size_t planned = 0;
    struct stat facts {};
    if (::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_size > 0) {
        planned = static_cast<std::size_t>(std::min<std::uint64_t>(facts.st_size + 1, most));
        content.reserve(planned);
    }
    constexpr std::size_t chunk = 65536;
    while (content.size() < most) {
        std::size_t const spare = content.capacity() - content.size();
        std::size_t const wanted = spare >= chunk || content.size() < planned ? spare : chunk;
        std::size_t const room =
            static_cast<std::size_t>(std::min<std::uint64_t>(wanted, most - content.size()));
        std::size_t const before = content.size();
        ssize_t got = 0;
        int read_error = 0;
        content.resize_and_overwrite(before + room, [&](char* data, std::size_t) {
            do {
                got = ::read(fd, data + before, room);
            } while (got < 0 && errno == EINTR);
            read_error = errno;
            return before + static_cast<std::size_t>(std::max<ssize_t>(got, 0));
        });
        if (got < 0)
            return Error(os_error_text(read_error));
        if (got == 0)
            break;
    }
    return content;
}

Result<void> write_file_in_place(std::filesystem::path const& path, std::string_view content,
                                 FileAccess access) {
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, new_file_mode(access)));
    if (!file)
        return last_os_error();
    TRY(write_all(file.get(), content));
    if (::close(file.release()) != 0)
        return last_os_error();
    return {};
}

Error file_system_error(std::error_code const& error) {
    return Error(os_error_text(error.value()));
}

Result<void> ensure_private_folder(std::filesystem::path const& folder) {
    int made = ::mkdir(folder.c_str(), 0700);
    if (made != 0 && errno == ENOENT) {
        TRY(create_folders(folder.parent_path()));
        made = ::mkdir(folder.c_str(), 0700);
    }
    if (made == 0)
        return {};
    if (errno != EEXIST)
        return last_os_error();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return last_os_error();
    if (!S_ISDIR(info.st_mode))
        return Error(os_error_text(ENOTDIR));
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return last_os_error();
    return {};
}

bool is_file(std::filesystem::path const& candidate) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(candidate, ignored);
}

std::optional<std::filesystem::path> descriptor_path(int fd) {
    // Read straight into a buffer: asking the link's size first would cost a call of its own.
    char name[PATH_MAX];
    std::string const link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t const length = ::readlink(link.c_str(), name, sizeof name);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof name)
        return std::nullopt;
    return std::filesystem::path(std::string(name, static_cast<std::size_t>(length)));
}

bool is_folder(std::filesystem::path const& candidate) {
    std::error_code ignored;
    return std::filesystem::is_directory(candidate, ignored);
}

Result<void> copy_file_over(std::filesystem::path const& source, std::filesystem::path const& destination) {
    std::error_code error;
    std::filesystem::copy_file(source, destination, std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        return file_system_error(error);
    return {};
}

} // namespace tamsu
