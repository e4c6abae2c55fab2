#include "core/workspace/kept_location.h"

#include "core/support/files.h"

namespace tamsu {

Result<std::filesystem::path> KeptLocation::folder(AppEnv const& env) {
    // Read before resolving: a write made meanwhile leaves the kept folder out of date at once.
    std::uint64_t const writes = env.workspace_location_writes.load(std::memory_order_acquire);
    std::optional<std::filesystem::path> kept;
    {
        std::lock_guard const guard(m_lock);
        if (m_kept && m_kept->writes == writes)
            kept = m_kept->folder;
    }
    if (kept && is_folder(*kept))
        return std::move(*kept);
    auto located = TRY(m_locate(env));
    if (!located.stand_in) {
        std::lock_guard const guard(m_lock);
        m_kept = Kept{writes, located.folder};
    }
    return std::move(located.folder);
}

} // namespace tamsu
