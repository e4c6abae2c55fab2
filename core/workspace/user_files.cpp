#include "core/workspace/user_files.h"

#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/workspace/root_scope.h"

#include <sys/stat.h>

namespace tamsu {

Result<void> check_user_file(std::filesystem::path const& workspace, std::string_view path) {
    auto const target = resolve_in_root(workspace, path);
    if (!target) {
        // Nothing there at all, not even a dangling link, or nothing that can be looked at: nothing
        // to refuse.
        std::error_code error;
        auto const entry = std::filesystem::symlink_status(workspace / path_of_text(path), error);
        if (error || entry.type() == std::filesystem::file_type::not_found)
            return {};
        return target.error();
    }
    struct stat facts {};
    if (::stat(target->c_str(), &facts) != 0)
        return last_os_error();
    if (!S_ISREG(facts.st_mode))
        return not_a_regular_file_error(*target);
    return {};
}

} // namespace tamsu
