#pragma once

#include "app/commands/command_spec.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

class StateRegistry;
struct GatewayState;
struct AwakeState;
struct KernelState;
struct JupyterState;
struct TerminalState;
struct ProvenanceState;
struct RunState;
struct PreviewState;

// The kind a row declares for each state type; a type without one cannot be asked for.
template <typename State> struct StateKindOf;
template <StateKind kind> struct DeclaredKind { static constexpr StateKind value = kind; };
template <> struct StateKindOf<GatewayState> : DeclaredKind<StateKind::Gateway> {};
template <> struct StateKindOf<AwakeState> : DeclaredKind<StateKind::Awake> {};
template <> struct StateKindOf<KernelState> : DeclaredKind<StateKind::Kernel> {};
template <> struct StateKindOf<JupyterState> : DeclaredKind<StateKind::Jupyter> {};
template <> struct StateKindOf<TerminalState> : DeclaredKind<StateKind::Terminal> {};
template <> struct StateKindOf<ProvenanceState> : DeclaredKind<StateKind::Provenance> {};
template <> struct StateKindOf<RunState> : DeclaredKind<StateKind::Run> {};
template <> struct StateKindOf<PreviewState> : DeclaredKind<StateKind::Preview> {};

// What a page sent: normally a JSON value, or raw bytes from a binary call.
struct Payload {
    Json json = Json::object();
    bool raw_bytes = false;
};

// A command's payload arguments, checked against their declared types, and the states its row
// declares, handed over by the dispatcher. Bodies ask only for keys their command declares; an
// optional argument that was left out or null is none.
class CommandArgs {
  public:
    std::string text(std::string_view key) const;
    std::optional<std::string> optional_text(std::string_view key) const;
    bool flag(std::string_view key) const;
    std::uint16_t u16(std::string_view key) const;
    std::optional<std::uint16_t> optional_u16(std::string_view key) const;
    std::uint32_t u32(std::string_view key) const;
    std::int64_t i64(std::string_view key) const;
    std::optional<std::uint64_t> optional_u64(std::string_view key) const;
    std::vector<std::string> texts(std::string_view key) const;
    // RunQuery and ArtifactQuery objects, read by their subsystem.
    Json const& object(std::string_view key) const;

    // A declared state, of the kind its row gives.
    template <typename State> State& state(std::string_view key) const {
        return *static_cast<State*>(required_state(key, StateKindOf<State>::value).get());
    }

    void set(std::string_view key, Json value) {
        m_values.insert_or_assign(std::string(key), std::move(value));
    }
    void set_state(std::string_view key, StateKind kind, std::shared_ptr<void> state) {
        m_states.insert_or_assign(std::string(key), HeldState{kind, std::move(state)});
    }

  private:
    Json const* find(std::string_view key) const;
    // A declared argument; asking for one the command does not declare is a bug and aborts.
    Json const& required(std::string_view key) const;
    template <typename T> std::optional<T> optional(std::string_view key) const {
        Json const* value = find(key);
        return value ? std::optional<T>(value->get<T>()) : std::nullopt;
    }

    // Asking for a state the row does not declare, or as another kind, is a bug and aborts.
    std::shared_ptr<void> const& required_state(std::string_view key, StateKind kind) const;

    struct HeldState {
        StateKind kind;
        std::shared_ptr<void> state;
    };

    std::map<std::string, Json, std::less<>> m_values;
    std::map<std::string, HeldState, std::less<>> m_states;
};

// Decodes the parameters in order; the first that fails gives
// "invalid args `{key}` for command `{name}`: {cause}".
Result<CommandArgs> decode_args(CommandSpec const& spec, Payload const& payload, StateRegistry const& states);

} // namespace tamsu
