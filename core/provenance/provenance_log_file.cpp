#include "core/provenance/provenance_log_file.h"

#include "core/provenance/provenance_record.h"
#include "core/support/files.h"
#include "core/support/unique_fd.h"
#include "core/workspace/locations.h"
#include "core/workspace/root_scope.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsu {

namespace {

std::string last_os_text() {
    return std::strerror(errno);
}

} // namespace

Result<void> make_provenance_dir(std::filesystem::path const& workspace) {
    std::filesystem::path const folder = workspace_data_dir(workspace);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return Error("provenance dir failed: " + file_system_error(error).text());
    auto const canonical_folder = std::filesystem::canonical(folder, error);
    auto const canonical_workspace = std::filesystem::canonical(workspace, error);
    if (error)
        return Error("provenance dir failed: " + file_system_error(error).text());
    if (!path_contains(canonical_workspace, canonical_folder))
        return Error("provenance dir failed: the data folder leads outside the workspace");
    return {};
}

Result<void> append_provenance_lines(std::filesystem::path const& workspace, std::string_view lines) {
    std::filesystem::path const log = provenance_log_path(workspace);
    UniqueFd file(::open(log.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file)
        return Error("provenance open failed: " + last_os_text());
    std::string text;
    struct stat info {};
    if (::fstat(file.get(), &info) == 0 && info.st_size > 0) {
        char last = '\n';
        if (::pread(file.get(), &last, 1, info.st_size - 1) == 1 && last != '\n')
            text += '\n';
    }
    text += lines;
    if (auto written = write_all(file.get(), text); !written)
        return Error("provenance write failed: " + written.error().text());
    return {};
}

} // namespace tamsu
