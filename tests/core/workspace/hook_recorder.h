#pragma once

#include "core/environment/workspace_hooks.h"

#include <mutex>
#include <string>
#include <vector>

namespace tamsu::testing {

// Stands in for the subsystems that follow the active workspace: every hook call is written down
// as one line, in order, such as "watch /x", "reroot", "carry", "snapshot /x: message" and
// "queue /x".
class HookRecorder {
  public:
    explicit HookRecorder(WorkspaceHooks& hooks, Result<void> snapshot_answer = {})
        : m_snapshot_answer(std::move(snapshot_answer)) {
        hooks.watch_workspace = [this](std::string const& folder) { note("watch " + folder); };
        hooks.schedule_jupyter_reroot = [this] { note("reroot"); };
        hooks.carry_compute_machines = [this] { note("carry"); };
        hooks.snapshot_workspace = [this](std::filesystem::path const& folder, std::string_view message) {
            note("snapshot " + folder.string() + ": " + std::string(message));
            return m_snapshot_answer;
        };
        hooks.queue_snapshot_path = [this](std::filesystem::path const& folder) {
            note("queue " + folder.string());
        };
    }

    std::vector<std::string> calls() const {
        std::lock_guard const guard(m_lock);
        return m_calls;
    }

  private:
    void note(std::string call) {
        std::lock_guard const guard(m_lock);
        m_calls.push_back(std::move(call));
    }

    Result<void> m_snapshot_answer;
    mutable std::mutex m_lock;
    std::vector<std::string> m_calls;
};

} // namespace tamsu::testing
