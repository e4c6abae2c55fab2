#include "core/support/files.h"

#include "core/support/random.h"
#include "core/support/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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

Result<void> write_and_sync(std::filesystem::path const& path, std::string_view content, FileAccess access) {
    // The mode is set at creation, so a secret is never readable by others, not even briefly.
    mode_t const mode = access == FileAccess::OwnerOnly ? 0600 : 0644;
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!file)
        return last_os_error();
    TRY(write_all(file.get(), content));
    if (::fsync(file.get()) != 0)
        return last_os_error();
    if (::close(file.release()) != 0)
        return last_os_error();
    return {};
}

} // namespace

Result<void> write_file_atomic(std::filesystem::path const& target, std::string_view content,
                               FileAccess access) {
    if (!target.has_relative_path())
        return Error("config path has no parent directory");
    std::filesystem::path const parent = target.parent_path();
    std::error_code error;
    if (!parent.empty())
        std::filesystem::create_directories(parent, error);
    if (error)
        return Error(os_error_text(error.value()));

    std::string name = target.filename().string();
    if (name.empty())
        name = "config";
    std::filesystem::path const temporary = parent / ("." + name + "." + random_hex(8) + ".tmp");

    auto written = write_and_sync(temporary, content, access);
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0)
        written = last_os_error();
    if (!written)
        ::unlink(temporary.c_str());
    return written;
}

Result<std::string> read_file(std::filesystem::path const& path) {
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        return last_os_error();
    std::string content;
    char buffer[65536];
    while (true) {
        ssize_t const got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return last_os_error();
        }
        if (got == 0)
            return content;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

Result<void> write_file_in_place(std::filesystem::path const& path, std::string_view content,
                                 FileAccess access) {
    mode_t const mode = access == FileAccess::OwnerOnly ? 0600 : 0644;
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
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

bool is_file(std::filesystem::path const& candidate) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(candidate, ignored);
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
