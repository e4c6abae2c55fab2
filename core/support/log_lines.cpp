#include "core/support/log_lines.h"

#include "core/support/files.h"
#include "core/support/unique_fd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsu {

std::optional<AppendFailure> append_log_lines(std::filesystem::path const& log, std::string_view lines) {
    UniqueFd file(::open(log.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file)
        return AppendFailure{AppendStage::Open,
                             file_system_error(std::error_code(errno, std::generic_category())).text()};
    std::string text;
    struct stat info {};
    if (::fstat(file.get(), &info) == 0 && info.st_size > 0) {
        char last = '\n';
        if (::pread(file.get(), &last, 1, info.st_size - 1) == 1 && last != '\n')
            text += '\n';
    }
    text += lines;
    if (auto written = write_all(file.get(), text); !written)
        return AppendFailure{AppendStage::Write, written.error().text()};
    return std::nullopt;
}

std::vector<std::string_view> log_lines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        std::size_t const end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

} // namespace tamsu
