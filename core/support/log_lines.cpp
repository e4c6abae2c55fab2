/*
 * Appends lines to a log inside an already open folder and splits a log's bytes back into lines.
 * An append opens the entry relative to the folder, checks its type on the open descriptor, looks
 * at the last byte to see whether a line feed must come first, and hands that and the new lines to
 * a single write call. If the write fails, the file is cut back to the size measured before it,
 * which is right only while nobody else appends in between. Splitting touches no file and returns
 * views into the caller's bytes, which must outlive them.
 */
#include "core/support/log_lines.h"

#include "core/support/files.h"
#include "core/support/unique_fd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsu {

namespace {

AppendFailure failure(AppendStage stage, int error_number) {
    return AppendFailure{stage,
                         file_system_error(std::error_code(error_number, std::generic_category())).text()};
}

} // namespace

std::optional<AppendFailure> append_log_lines(int folder, std::string const& name,
                                              std::filesystem::path const& shown, std::string_view lines) {
    // Non-blocking: a pipe put in the log's place must answer, not hold the caller and its lock.
    UniqueFd file(::openat(folder, name.c_str(),
                           O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (!file) {
        // Kept before the next call, which may overwrite errno. The entry is then examined without
        // following it, so that a link refused by O_NOFOLLOW is reported as not a regular file.
        int const error_number = errno;
        struct stat planted {};
        if (::fstatat(folder, name.c_str(), &planted, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(planted.st_mode))
            return AppendFailure{AppendStage::Open, not_a_regular_file_error(shown).text()};
        return failure(AppendStage::Open, error_number);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return failure(AppendStage::Open, errno);
    // The open can succeed on a pipe or a device, so the type is checked before anything is read
    // or written.
    if (!S_ISREG(info.st_mode))
        return AppendFailure{AppendStage::Open, not_a_regular_file_error(shown).text()};

    off_t const size_before = info.st_size;
    std::string text;
    if (size_before > 0) {
        // Starting as a line feed means that a failed read adds no empty line.
        char last = '\n';
        if (::pread(file.get(), &last, 1, size_before - 1) == 1 && last != '\n')
            text += '\n';
    }
    text += lines;
    if (auto written = write_all(file.get(), text); !written) {
        // What part of the record reached the file goes again, so no reader meets a torn line.
        (void)::ftruncate(file.get(), size_before);
        return AppendFailure{AppendStage::Write, written.error().text()};
    }
    return std::nullopt;
}

std::vector<std::string_view> log_lines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        std::size_t const end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        // Only a line ended by a line feed loses its carriage return: "a\r\nb\r" gives "a" and
        // "b\r".
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

} // namespace tamsu
