#pragma once

#include "app/compute/awake_hold.h"
#include "app/compute/ssh_sessions.h"
#include "app/terminals/acp_agents.h"
#include "app/terminals/terminal_sessions.h"
#include "core/kernels/kernel_sessions.h"
#include "core/support/breakable_lock.h"

#include <any>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <variant>

namespace tamsu {

// The components' shared tables, one value per type, registered empty at start. Each keeps its
// table behind its own lock; the components that own them add their tables.
struct JupyterServerProcess;
// The one JupyterLab server. A start or a re-root holds `start_lock` throughout; inside it the
// child and running locks are taken one at a time, never together.
struct JupyterState {
    std::mutex start_lock;
    std::mutex child_lock;
    std::shared_ptr<JupyterServerProcess> child;
    std::mutex running_lock;
    bool running = false;
};
// The folders of the detached viewer windows by their ids ("d-" and 24 hex digits); entries are
// only ever added. The preview server's threads share it with `PreviewState`.
struct DetachedRoots {
    std::mutex lock;
    std::map<std::string, std::filesystem::path> folders;
};
// The preview server: its detached roots, and its port and token once it runs.
struct PreviewState {
    std::shared_ptr<DetachedRoots> detached_roots = std::make_shared<DetachedRoots>();
    // Guards the server slot; never held together with the lock of `detached_roots`.
    std::mutex lock;
    std::uint16_t server_port = 0;
    std::optional<std::string> server_token;
};
// Serialises writes of the provenance logs. Broken for good when a holder fails inside, since
// the log may then be half written.
struct ProvenanceState {
    BreakableLock<std::monostate> log_lock;
};
// Serialises whole run recordings; broken for good like the provenance lock.
struct RunState {
    BreakableLock<std::monostate> log_lock;
};

// Managed states looked up by type. Registering a type twice, or asking for one that was never
// registered, is a programming error and stops the program.
class StateRegistry {
  public:
    template <typename State> void manage(std::shared_ptr<State> state) {
        std::lock_guard const guard(m_lock);
        if (!m_states.emplace(std::type_index(typeid(State)), std::move(state)).second)
            fail("state registered twice", typeid(State).name());
    }

    template <typename State> bool has() const {
        std::lock_guard const guard(m_lock);
        return m_states.contains(std::type_index(typeid(State)));
    }

    template <typename State> std::shared_ptr<State> get() const {
        std::lock_guard const guard(m_lock);
        auto const found = m_states.find(std::type_index(typeid(State)));
        if (found == m_states.end())
            fail("state not registered", typeid(State).name());
        return std::static_pointer_cast<State>(found->second);
    }

  private:
    [[noreturn]] static void fail(char const* what, char const* type) {
        std::fprintf(stderr, "%s: %s\n", what, type);
        std::abort();
    }

    mutable std::mutex m_lock;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_states;
};

// The nine states of the components, each empty, in their order of registration.
void register_component_states(StateRegistry& states);

} // namespace tamsu
