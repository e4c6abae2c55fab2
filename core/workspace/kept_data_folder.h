#pragma once

#include "core/environment/app_env.h"
#include "core/support/unique_fd.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <sys/types.h>

namespace tamsu {

// The application's data folder as files inside it are named (canonical); none when the
// environment names none.
std::optional<std::filesystem::path> app_data_folder_name(AppEnv const& env);

// The same name for a caller that asks on every request: resolving the path anew walks each of its
// folders. The folder is kept open, and the system's name of it read at each call, so a rename
// anywhere above it counts at once; a path that has come to name another folder opens that one.
// Safe to share between threads.
class KeptDataFolder {
  public:
    std::optional<std::filesystem::path> name(AppEnv const& env);

  private:
    std::mutex m_lock;
    UniqueFd m_folder;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace tamsu
