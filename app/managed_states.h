#pragma once

#include <any>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace tamsu {

// The components' shared tables, one value per type, registered empty at start. Each keeps its
// table behind its own lock; the components that own them add their tables.
struct KernelState {
    std::mutex lock;
};
struct JupyterState {
    std::mutex lock;
};
struct PreviewState {
    std::mutex lock;
};
// Serialises writes of the provenance log.
struct ProvenanceState {
    std::mutex lock;
};
// Serialises writes of the run log.
struct RunState {
    std::mutex lock;
};
struct SshState {
    std::mutex lock;
};
struct AwakeState {
    std::mutex lock;
};
struct TerminalState {
    std::mutex lock;
};
struct AcpState {
    std::mutex lock;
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
