#pragma once

#include "core/support/json.h"
#include "core/support/result.h"

#include <span>
#include <string_view>
#include <vector>

namespace tamsu {

class Application;
class CommandArgs;

enum class Execution { InPlace, Task };

// The subsystem whose component a command serves and which gives its body.
enum class Owner {
    Shell,
    Workspace,
    AgentRuntime,
    AgentConfiguration,
    Kernels,
    Provenance,
    Runs,
    Gateway,
    Terminals,
    McpBrowser,
    Compute,
    Account,
};

enum class ValueType {
    Text,
    OptionalText,
    Flag,
    U16,
    OptionalU16,
    U32,
    I64,
    OptionalU64,
    Texts,
    RunQuery,
    ArtifactQuery
};

enum class StateKind { Gateway, Awake, Kernel, Jupyter, Terminal, Provenance, Run, Preview };

enum class Source { Payload, App, State };

// One parameter: read from the payload by its key, or supplied by the dispatcher. The keys of
// supplied values only ever appear in error texts.
struct Param {
    std::string_view key;
    Source source = Source::Payload;
    ValueType type = ValueType::Text;
    StateKind state = StateKind::Gateway;
};

constexpr Param payload(std::string_view key, ValueType type) {
    return {key, Source::Payload, type};
}
constexpr Param text(std::string_view key) {
    return payload(key, ValueType::Text);
}
constexpr Param optional_text(std::string_view key) {
    return payload(key, ValueType::OptionalText);
}
constexpr Param flag(std::string_view key) {
    return payload(key, ValueType::Flag);
}
constexpr Param u16(std::string_view key) {
    return payload(key, ValueType::U16);
}
constexpr Param optional_u16(std::string_view key) {
    return payload(key, ValueType::OptionalU16);
}
constexpr Param u32(std::string_view key) {
    return payload(key, ValueType::U32);
}
constexpr Param i64(std::string_view key) {
    return payload(key, ValueType::I64);
}
constexpr Param optional_u64(std::string_view key) {
    return payload(key, ValueType::OptionalU64);
}
constexpr Param texts(std::string_view key) {
    return payload(key, ValueType::Texts);
}
constexpr Param run_query(std::string_view key) {
    return payload(key, ValueType::RunQuery);
}
constexpr Param artifact_query(std::string_view key) {
    return payload(key, ValueType::ArtifactQuery);
}
constexpr Param app() {
    return {"app", Source::App};
}
constexpr Param state(StateKind kind, std::string_view key) {
    return {key, Source::State, ValueType::Text, kind};
}

// What a command does with its decoded arguments: a JSON answer (null when it has none) or
// an error text.
using CommandBody = Result<Json> (*)(Application& app, CommandArgs const& args);

struct CommandSpec {
    std::string_view name;
    Execution execution;
    Owner owner;
    std::vector<Param> params;
    CommandBody body = nullptr;
};

// Every command the front end may call; the one place a command is declared.
std::span<CommandSpec const> command_table();

} // namespace tamsu
