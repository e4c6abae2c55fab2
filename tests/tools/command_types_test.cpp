/*
 * Checks the TypeScript text that `render_command_types` makes from command specifications. The
 * first two tests render one made-up command at a time and compare its member exactly, including
 * indentation and range comments. The last renders the real command table and compares it with the
 * committed file, so a change to the table or to the renderer's output fails until that file is
 * written again.
 */
#include "app/commands/command_spec.h"
#include "core/support/files.h"
#include "tools/command_types/command_types.h"

#include <gtest/gtest.h>
#include <vector>

namespace tamsu {
namespace {

std::string rendered_member(CommandSpec const& command) {
    std::vector<CommandSpec> const commands{command};
    std::string const text = render_command_types(commands);
    // The two leading spaces and the colon tie the match to a member's own line at the first level
    // of indentation.
    auto const begin = text.find("  " + std::string(command.name) + ": ");
    // The brace that closes the whole block stands at the start of a line, while a member's own "
    // };" is indented, so the search passes over the latter. With a single command, everything
    // between is that member; adding 1 to `end` keeps its final line feed.
    auto const end = text.find("\n}\n", begin);
    EXPECT_NE(begin, std::string::npos);
    return text.substr(begin, end + 1 - begin);
}

TEST(CommandTypes, each_value_type_reads_as_the_typescript_the_back_end_accepts) {
    struct Case {
        Param param;
        std::string_view expected;
    };
    // An optional value keeps its key and gains `| null`, so it is not a key that may be left out.
    // Integers all become `number`, which cannot express their width, so the accepted range stands
    // in a comment above the key.
    std::vector<Case> const cases{
        {text("path"), "    path: string;\n"},
        {optional_text("root"), "    root: string | null;\n"},
        {flag("pinned"), "    pinned: boolean;\n"},
        {u16("cols"), "    /** an integer from 0 to 65535 */\n    cols: number;\n"},
        {optional_u16("port"), "    /** an integer from 0 to 65535 */\n    port: number | null;\n"},
        {u32("version"), "    /** an integer from 0 to 4294967295 */\n    version: number;\n"},
        {i64("todayStartMs"), "    /** a signed 64-bit integer */\n    todayStartMs: number;\n"},
        {optional_u64("startedAt"), "    /** an integer of 0 or more */\n    startedAt: number | null;\n"},
        {texts("paths"), "    paths: string[];\n"},
        {run_query("query"), "    query: JsonObject;\n"},
        {artifact_query("query"), "    query: JsonObject;\n"},
    };
    for (auto const& [param, expected] : cases) {
        // `app()` follows each parameter and must add no line to the expected text.
        CommandSpec const command{"some_command", Execution::Task, Owner::Runs, {param, app()}};
        EXPECT_EQ(rendered_member(command), "  some_command: {\n" + std::string(expected) + "  };\n")
            << param.key;
    }
}

TEST(CommandTypes, values_the_dispatcher_supplies_are_left_out_and_keys_keep_their_order) {
    CommandSpec const run{"record_run",
                          Execution::Task,
                          Owner::Runs,
                          {text("command"), app(), state(StateKind::Run, "state"), text("status"),
                           state(StateKind::Provenance, "provState")}};
    // Of five parameters only the two texts remain, in the order they were declared, though
    // supplied values stood between them.
    EXPECT_EQ(rendered_member(run), "  record_run: {\n    command: string;\n    status: string;\n  };\n");

    CommandSpec const only_states{
        "system_resources",
        Execution::Task,
        Owner::Compute,
        {state(StateKind::Terminal, "terminals"), state(StateKind::Kernel, "kernels")}};
    // When every parameter is supplied by the dispatcher, the member becomes a type that admits no
    // keys instead of an empty pair of braces.
    EXPECT_EQ(rendered_member(only_states), "  system_resources: Record<string, never>;\n");
}

// The front end is checked before the back end is built, so it reads the committed file.
TEST(CommandTypes, the_committed_front_end_types_match_the_command_table) {
    auto const committed = read_file(TAMSU_COMMAND_TYPES_FILE);
    ASSERT_TRUE(committed) << committed.error().text();
    // The comparison is byte for byte, so a difference in spacing or in the order of commands
    // fails too.
    EXPECT_EQ(*committed, render_command_types(command_table()))
        << TAMSU_COMMAND_TYPES_FILE << " is stale: a build of the application rewrites it";
}

} // namespace
} // namespace tamsu
