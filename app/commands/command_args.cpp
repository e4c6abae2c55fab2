/*
 * Turns a page's payload into the checked arguments a command body reads. decode_args walks the
 * command's declared parameters in order, checks payload values against their types, looks up
 * managed states, and stops at the first failure with an error text. What passes is stored in
 * CommandArgs, whose getters convert without checking ranges again. Bad input from a page
 * therefore ends as an error, while a body that asks for a key with no stored value aborts the
 * program.
 */
#include "app/commands/command_args.h"

#include "app/managed_states.h"
#include "core/gateway/gateway_state.h"
#include "core/runs_index/artifact_query.h"
#include "core/runs_index/run_query.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tamsu {

namespace {

std::string invalid_type(Json const& value, std::string_view expected) {
    return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

// An integer within [minimum, maximum], or the reader's description of what is wrong.
Result<Json> integer_in(Json const& value, std::int64_t minimum, std::uint64_t maximum,
                        std::string_view expected) {
    // Unsigned is tested first because is_number_integer is true for unsigned numbers too, and
    // reading a large one as int64 would wrap. With the u16 range, 65536 fails here, -1 fails in
    // the signed branch, and 3.0 fits neither and is an invalid type.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > maximum)
            return Error("invalid value: " + describe_json_value(value) + ", expected " +
                         std::string(expected));
        return value;
    }
    if (value.is_number_integer()) {
        std::int64_t const number = value.get<std::int64_t>();
        // The sign test keeps negative numbers out of the cast, which would turn -1 into
        // 18446744073709551615 and make it look too large.
        if (number < minimum || (number >= 0 && static_cast<std::uint64_t>(number) > maximum))
            return Error("invalid value: " + describe_json_value(value) + ", expected " +
                         std::string(expected));
        return value;
    }
    return Error(invalid_type(value, expected));
}

// Gives the value back unchanged or says what is wrong with it. Optional types share the case of
// their plain type because decode_payload_param has already dealt with absent and null values.
Result<Json> check_type(ValueType type, Json const& value) {
    constexpr auto u64_max = std::numeric_limits<std::uint64_t>::max();
    switch (type) {
    case ValueType::Text:
    case ValueType::OptionalText:
        if (!value.is_string())
            return Error(invalid_type(value, "a string"));
        return value;
    case ValueType::Flag:
        if (!value.is_boolean())
            return Error(invalid_type(value, "a boolean"));
        return value;
    case ValueType::U16:
    case ValueType::OptionalU16:
        return integer_in(value, 0, std::numeric_limits<std::uint16_t>::max(), "u16");
    case ValueType::U32:
        return integer_in(value, 0, std::numeric_limits<std::uint32_t>::max(), "u32");
    case ValueType::I64:
        // The upper bound is settled here, which is why integer_in gets the u64 maximum below:
        // 9223372036854775807 passes and 9223372036854775808 is refused.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max())
            return Error("invalid value: " + describe_json_value(value) + ", expected i64");
        return integer_in(value, std::numeric_limits<std::int64_t>::min(), u64_max, "i64");
    case ValueType::OptionalU64:
        return integer_in(value, 0, u64_max, "u64");
    case ValueType::Texts:
        if (!value.is_array())
            return Error(invalid_type(value, "a sequence"));
        // The first item that is not a string decides the error; an empty array passes.
        for (auto const& item : value)
            if (!item.is_string())
                return Error(invalid_type(item, "a string"));
        return value;
    case ValueType::RunQuery:
        // The parsed query is dropped, as only its error matters here. The JSON itself is stored,
        // and the body gets it through object().
        TRY(read_run_query(value));
        return value;
    case ValueType::ArtifactQuery:
        TRY(read_artifact_query(value));
        return value;
    }
    return Error("unknown value type");
}

// A new optional type must be added here as well as in check_type, or leaving it out of a payload
// would be an error.
bool is_optional(ValueType type) {
    return type == ValueType::OptionalText || type == ValueType::OptionalU16 ||
           type == ValueType::OptionalU64;
}

// Erases the state's type but keeps shared ownership. An unregistered state becomes null, which
// decode_args reports as an error.
template <typename State> std::shared_ptr<void> registered(StateRegistry const& states) {
    if (!states.has<State>())
        return nullptr;
    return states.get<State>();
}

// The registered state of `kind`; none when it is not managed.
std::shared_ptr<void> managed_state(StateKind kind, StateRegistry const& states) {
    // Each case must name the type that StateKindOf ties to the same kind, because
    // CommandArgs::state casts the void pointer back on the strength of the kind alone.
    switch (kind) {
    case StateKind::Gateway:
        return registered<GatewayState>(states);
    case StateKind::Awake:
        return registered<AwakeState>(states);
    case StateKind::Kernel:
        return registered<KernelState>(states);
    case StateKind::Jupyter:
        return registered<JupyterState>(states);
    case StateKind::Terminal:
        return registered<TerminalState>(states);
    case StateKind::Provenance:
        return registered<ProvenanceState>(states);
    case StateKind::Run:
        return registered<RunState>(states);
    case StateKind::Preview:
        return registered<PreviewState>(states);
    }
    return nullptr;
}

// The cause of a failed payload parameter, or the checked value; none for an absent optional.
Result<std::optional<Json>> decode_payload_param(std::string_view command, Param const& param,
                                                 Payload const& payload) {
    std::string const key(param.key);
    // A bytes payload has no keys, so this refuses it even for an optional parameter.
    if (payload.raw_bytes)
        return Error("command " + std::string(command) + " expected a value for key " + key +
                     " but the IPC call used a bytes payload");
    // JSON that is not an object, such as an array, counts as having no keys: optional parameters
    // become none and required ones are reported missing.
    auto const found = payload.json.is_object() ? payload.json.find(key) : payload.json.end();
    if (!payload.json.is_object() || found == payload.json.end()) {
        if (is_optional(param.type))
            return std::optional<Json>();
        return Error("command " + std::string(command) + " missing required key " + key);
    }
    // Null means none for optional types only; for a required text it goes on to check_type and
    // fails as an invalid type.
    if (found->is_null() && is_optional(param.type))
        return std::optional<Json>();
    return std::optional<Json>(TRY(check_type(param.type, *found)));
}

} // namespace

Result<CommandArgs> decode_args(CommandSpec const& spec, Payload const& payload,
                                StateRegistry const& states) {
    CommandArgs args;
    for (Param const& param : spec.params) {
        std::string const key(param.key);
        std::string const command(spec.name);
        switch (param.source) {
        // Nothing to store, since a body receives the Application as its own parameter.
        case Source::App:
            break;
        case Source::State: {
            auto state = managed_state(param.state, states);
            if (!state)
                return Error("state not managed for field `" + key + "` on command `" + command +
                             "`. You must call `.manage()` before using this command");
            // The shared pointer keeps the state alive for as long as the arguments exist.
            args.set_state(key, param.state, std::move(state));
            break;
        }
        case Source::Payload: {
            auto decoded = decode_payload_param(spec.name, param, payload);
            if (!decoded)
                return Error("invalid args `" + key + "` for command `" + command +
                             "`: " + decoded.error().text());
            // An absent optional is not stored, so the later lookup finds no entry and the
            // optional getter gives none.
            if (*decoded)
                args.set(key, std::move(**decoded));
            break;
        }
        }
    }
    return args;
}

Json const* CommandArgs::find(std::string_view key) const {
    auto const found = m_values.find(key);
    return found == m_values.end() ? nullptr : &found->second;
}

// An optional argument that was left out has no entry either, so reading it with a plain getter
// such as text() aborts too.
Json const& CommandArgs::required(std::string_view key) const {
    Json const* value = find(key);
    if (value == nullptr) {
        std::fprintf(stderr, "a command body asked for the undeclared argument %.*s\n",
                     static_cast<int>(key.size()), key.data());
        std::abort();
    }
    return *value;
}

std::shared_ptr<void> const& CommandArgs::required_state(std::string_view key, StateKind kind) const {
    auto const found = m_states.find(key);
    // The kind must match as well as the key, because the caller casts the pointer to the type
    // belonging to that kind.
    if (found == m_states.end() || found->second.kind != kind) {
        std::fprintf(stderr, "a command body asked for the undeclared state %.*s\n",
                     static_cast<int>(key.size()), key.data());
        std::abort();
    }
    return found->second.state;
}

std::string CommandArgs::text(std::string_view key) const {
    return required(key).get<std::string>();
}

std::optional<std::string> CommandArgs::optional_text(std::string_view key) const {
    return optional<std::string>(key);
}

bool CommandArgs::flag(std::string_view key) const {
    return required(key).get<bool>();
}

// The getter has to match the declared type: a value declared U32 and read here would be narrowed
// silently, 70000 becoming 4464.
std::uint16_t CommandArgs::u16(std::string_view key) const {
    return required(key).get<std::uint16_t>();
}

std::optional<std::uint16_t> CommandArgs::optional_u16(std::string_view key) const {
    return optional<std::uint16_t>(key);
}

std::uint32_t CommandArgs::u32(std::string_view key) const {
    return required(key).get<std::uint32_t>();
}

std::int64_t CommandArgs::i64(std::string_view key) const {
    return required(key).get<std::int64_t>();
}

std::optional<std::uint64_t> CommandArgs::optional_u64(std::string_view key) const {
    return optional<std::uint64_t>(key);
}

std::vector<std::string> CommandArgs::texts(std::string_view key) const {
    return required(key).get<std::vector<std::string>>();
}

// Returns a reference into these arguments, so it must not outlive them.
Json const& CommandArgs::object(std::string_view key) const {
    return required(key);
}

} // namespace tamsu
