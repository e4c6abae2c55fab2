#include "tools/command_types/command_types.h"

#include <string_view>

namespace tamsu {

namespace {

std::string_view typescript_type(ValueType type) {
    switch (type) {
    case ValueType::Text:
        return "string";
    case ValueType::OptionalText:
        return "string | null";
    case ValueType::Flag:
        return "boolean";
    case ValueType::U16:
    case ValueType::U32:
    case ValueType::I64:
        return "number";
    case ValueType::OptionalU16:
    case ValueType::OptionalU64:
        return "number | null";
    case ValueType::Texts:
        return "string[]";
    case ValueType::RunQuery:
    case ValueType::ArtifactQuery:
        return "JsonObject";
    }
    return "never";
}

// The range the back end checks, where a TypeScript number says less.
std::string_view integer_range(ValueType type) {
    switch (type) {
    case ValueType::U16:
    case ValueType::OptionalU16:
        return "an integer from 0 to 65535";
    case ValueType::U32:
        return "an integer from 0 to 4294967295";
    case ValueType::I64:
        return "a signed 64-bit integer";
    case ValueType::OptionalU64:
        return "an integer of 0 or more";
    default:
        return {};
    }
}

void render_command(std::string& out, CommandSpec const& command) {
    out += "  ";
    out += command.name;
    out += ": ";
    bool any_payload = false;
    for (Param const& param : command.params) {
        if (param.source != Source::Payload)
            continue;
        if (!any_payload)
            out += "{\n";
        any_payload = true;
        if (auto const range = integer_range(param.type); !range.empty()) {
            out += "    /** ";
            out += range;
            out += " */\n";
        }
        out += "    ";
        out += param.key;
        out += ": ";
        out += typescript_type(param.type);
        out += ";\n";
    }
    out += any_payload ? "  };\n" : "Record<string, never>;\n";
}

} // namespace

std::string render_command_types(std::span<CommandSpec const> commands) {
    std::string out =
        "// Generated from the back end's command table (app/commands/command_table.cpp) by\n"
        "// tools/command_types at build time: do not edit. The build rewrites this file when the table\n"
        "// changes; commit the result.\n"
        "\n"
        "/** A JSON object whose members the command's owner reads. */\n"
        "export type JsonObject = Record<string, unknown>;\n"
        "\n"
        "/** The payload of every back-end command, keyed by command name. */\n"
        "export interface CommandArgs {\n";
    for (CommandSpec const& command : commands)
        render_command(out, command);
    out += "}\n"
           "\n"
           "export type CommandName = keyof CommandArgs;\n";
    return out;
}

} // namespace tamsu
