/*
 * Names the data folder canonically, by resolving its path or from a descriptor kept open on it.
 * The descriptor serves while the path still leads to the same device and inode; failures fall
 * back to resolving.
 */
#include "core/workspace/kept_data_folder.h"

#include "core/support/files.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace tamsu {

std::optional<std::filesystem::path> app_data_folder_name(AppEnv const& env) {
    if (env.app_data_dir.empty())
        return std::nullopt;
    return std::filesystem::weakly_canonical(env.app_data_dir);
}

std::optional<std::filesystem::path> KeptDataFolder::name(AppEnv const& env) {
    if (env.app_data_dir.empty())
        return std::nullopt;
    // Which folder the path names now; a missing one is named as the path alone can name it.
    struct stat now {};
    if (::stat(env.app_data_dir.c_str(), &now) != 0 || !S_ISDIR(now.st_mode))
        return app_data_folder_name(env);
    std::lock_guard const guard(m_lock);
    // A folder held open keeps its inode number from being reused, so an equal pair means the same
    // folder.
    if (!m_folder || now.st_dev != m_device || now.st_ino != m_inode) {
        UniqueFd opened(::open(env.app_data_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat facts {};
        // The path may change between stat and open, so a mismatch keeps nothing and the next call
        // tries again.
        if (!opened || ::fstat(opened.get(), &facts) != 0 || facts.st_dev != now.st_dev ||
            facts.st_ino != now.st_ino) {
            m_folder.reset();
            return app_data_folder_name(env);
        }
        m_folder = std::move(opened);
        m_device = facts.st_dev;
        m_inode = facts.st_ino;
    }
    if (auto named = descriptor_path(m_folder.get()))
        return named;
    return app_data_folder_name(env);
}

} // namespace tamsu
