#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"
#include "core/workspace/locations.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

namespace tamsu {

// One workspace location of one environment, for a caller that asks for it on every request:
// resolving reads the location files and lays out the base folder, which can cost more than the
// request itself. The folder is kept until the switching code writes a location again or the
// folder is gone; one that stands in for a missing folder is looked up again at every call. A
// location file edited by hand while the application runs counts here from the next switch on.
// Safe to share between threads.
class KeptLocation {
  public:
    using Locate = Result<WorkspaceLocation> (*)(AppEnv const& env);

    explicit KeptLocation(Locate locate) : m_locate(locate) {}

    Result<std::filesystem::path> folder(AppEnv const& env);

  private:
    struct Kept {
        std::uint64_t writes = 0;
        std::filesystem::path folder;
    };

    Locate m_locate;
    std::mutex m_lock;
    std::optional<Kept> m_kept;
};

} // namespace tamsu
