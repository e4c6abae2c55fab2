/*
 * Checks how the command line selects the program's mode. Only the first argument after the
 * program name counts and it must equal a flag exactly; what follows a flag is passed on
 * unchanged, and without a flag the mode is `Desktop` with an empty flag and no arguments.
 */
#include "app/entry.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

struct Case {
    std::vector<char const*> argv;
    Mode mode;
    std::string flag;
    std::vector<std::string> arguments;
};

TEST(Entry, only_the_first_argument_selects_a_mode_byte_for_byte) {
    // The byte E9 alone is not valid UTF-8 and must still pass through untouched. Another case,
    // `=x`, a leading space or a flag in second place select nothing.
    Case const cases[] = {
        {{"tamsu"}, Mode::Desktop, "", {}},
        {{"tamsu", "--browser-mcp"}, Mode::BrowserMcp, "--browser-mcp", {}},
        {{"tamsu", "--browser-mcp", "agent-browser", "mcp"},
         Mode::BrowserMcp,
         "--browser-mcp",
         {"agent-browser", "mcp"}},
        {{"tamsu", "--mcp-router", "paper-search", "server", "--x"},
         Mode::McpRouter,
         "--mcp-router",
         {"paper-search", "server", "--x"}},
        {{"tamsu", "--literature-mcp", "server", "a"}, Mode::McpRouter, "--literature-mcp", {"server", "a"}},
        {{"tamsu", "--literature-mcp", "srv", "caf\xE9"},
         Mode::McpRouter,
         "--literature-mcp",
         {"srv", "caf\xE9"}},
        {{"tamsu", "--MCP-ROUTER"}, Mode::Desktop, "", {}},
        {{"tamsu", "--mcp-router=x"}, Mode::Desktop, "", {}},
        {{"tamsu", " --browser-mcp"}, Mode::Desktop, "", {}},
        {{"tamsu", "open", "--mcp-router"}, Mode::Desktop, "", {}},
        {{"tamsu", ""}, Mode::Desktop, "", {}},
    };
    for (auto const& [argv, mode, flag, arguments] : cases) {
        ModeSelection const selection = select_mode(argv);
        // `argv[1]` exists only when there is more than the program name.
        std::string const name = argv.size() > 1 ? argv[1] : "(none)";
        EXPECT_EQ(selection.mode, mode) << name;
        EXPECT_EQ(selection.flag, flag) << name;
        EXPECT_EQ(selection.arguments, arguments) << name;
    }
}

} // namespace
} // namespace tamsu
