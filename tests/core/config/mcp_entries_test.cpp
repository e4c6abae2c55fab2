/*
 * Checks the edits to the "mcp" member of a configuration: moving the old browser entry to its new
 * name, setting the browser command, and wrapping local servers in the router. The edits take the
 * whole text and return a new one, or nothing when no change is needed or the text does not parse.
 * The tables compare the compact result or just the command of a server. Results are also fed back
 * into the same call, because the edits must settle after one pass and unwrapping must restore
 * what wrapping changed.
 */
#include "core/config/mcp_entries.h"
#include "tests/core/config/config_text.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::compact;
using Names = std::vector<std::string>;

// The entry moves to the new name with its command untouched, gains the two environment values,
// and the skill under the old name is denied.
TEST(McpEntries, old_browser_entry_is_renamed_completed_and_its_skill_denied) {
    char const* old = R"({"mcp": {"browser-control": {"type": "local", "command": ["x"]}}})";
    EXPECT_TRUE(browser_entry_needs_namespace(old));
    auto const migrated = migrate_browser_server(old);
    EXPECT_EQ(compact(migrated),
              R"({"mcp":{"veyra-browser":{"type":"local","command":["x"],"environment":)"
              R"({"AGENT_BROWSER_NAMESPACE":"veyra-desktop","AGENT_BROWSER_IDLE_TIMEOUT_MS":"600000"}}},)"
              R"("permission":{"skill":{"browser-control":"deny"}}})");
    ASSERT_TRUE(migrated);
    // After one migration neither the edit nor the query may find anything left to do.
    EXPECT_EQ(migrate_browser_server(*migrated), std::nullopt);
    EXPECT_FALSE(browser_entry_needs_namespace(*migrated));
    EXPECT_FALSE(browser_entry_needs_namespace("{ nope"));
}

// Migration must not overwrite an existing new entry or loosen a skill rule. The text "deny"
// already covers the old skill and stays, whereas "ask" becomes the star rule of an object so that
// the denial can stand beside it. A numeric timeout is turned into text.
TEST(McpEntries, migration_keeps_an_existing_entry_and_widens_a_text_skill_rule) {
    struct Case {
        char const* what;
        char const* text;
        char const* expected;
    } const cases[] = {
        {"both names",
         R"({"mcp": {"browser-control": 1, "veyra-browser": 2, "z": 3}, "permission": {"skill": "deny"}})",
         R"({"mcp":{"z":3,"veyra-browser":2},"permission":{"skill":"deny"}})"},
        {"text skill", R"({"mcp": {"veyra-browser": 1}, "permission": {"skill": "ask"}})",
         R"({"mcp":{"veyra-browser":1},"permission":{"skill":{"*":"ask","browser-control":"deny"}}})"},
        {"number timeout",
         R"({"mcp": {"veyra-browser": {"environment": {"AGENT_BROWSER_IDLE_TIMEOUT_MS": 600000,
                               "AGENT_BROWSER_NAMESPACE": "veyra-desktop"}}}, "permission": {"skill": "deny"}})",
         R"({"mcp":{"veyra-browser":{"environment":{"AGENT_BROWSER_IDLE_TIMEOUT_MS":"600000",)"
         R"("AGENT_BROWSER_NAMESPACE":"veyra-desktop"}}},"permission":{"skill":"deny"}})"},
        {"no browser entry", R"({"mcp": {"git": {}}})", "nothing"},
        {"no mcp", R"({"permission": {}})", "nothing"},
    };
    // In the case with both names the old entry is dropped and the value 2 wins. The expected
    // order has the last member, z, in the place of the removed one.
    for (auto const& test : cases)
        EXPECT_EQ(compact(migrate_browser_server(test.text)), test.expected) << test.what;
}

// The word after --tools is carried over into the new command. If the flag is missing, comes last
// or is followed by something other than text, the set is "core".
TEST(McpEntries, browser_command_keeps_its_tool_set) {
    struct Case {
        char const* command;
        char const* tools;
    } const cases[] = {
        {R"(["/old/tamsu", "--browser-mcp", "/old/agent-browser", "mcp", "--tools", "full"])", "full"},
        {R"(["/old/tamsu", "--browser-mcp"])", "core"},
        {R"(["a", "--tools"])", "core"},
        {R"(["a", "--tools", 3])", "core"},
    };
    for (auto const& test : cases) {
        // The command is pasted in as raw JSON, so a case must give a complete array.
        std::string const text =
            std::string(R"({"mcp": {"veyra-browser": {"type": "local", "command": )") + test.command + "}}}";
        auto const updated = set_browser_server(text, "/app/tamsu", "/app/agent-browser");
        ASSERT_TRUE(updated) << test.command;
        EXPECT_EQ(to_compact_json((*parse_agent_config(*updated))["mcp"]["veyra-browser"]["command"]),
                  std::string(R"(["/app/tamsu","--browser-mcp","/app/agent-browser","mcp","--tools",")") +
                      test.tools + "\"]")
            << test.command;
        // The written command must be recognised as current, including a tool set other than the
        // default.
        EXPECT_EQ(set_browser_server(*updated, "/app/tamsu", "/app/agent-browser"), std::nullopt);
    }
    // An entry that is not an object has no command to set and is left as it is.
    EXPECT_EQ(set_browser_server(R"({"mcp": {"veyra-browser": "x"}})", "/a", "/b"), std::nullopt);
}

// Falls back to the given text when the router has nothing to change, so that untouched commands
// can be compared too. It reads the first server alone, which is why a case holds exactly one.
std::string command_after(std::string const& config, Names const& names) {
    auto const updated = set_router_servers(config, "/app/tamsu", names);
    auto const root = parse_agent_config(updated ? *updated : config);
    return to_compact_json((*root)["mcp"].begin().value()["command"]);
}

// Wrapping puts the program, --mcp-router and the server's name before the command: ["p", "a"]
// becomes ["/app/tamsu", "--mcp-router", "s", "p", "a"]. Unwrapping drops these three words. The
// older --literature-mcp form has two words in front, which must go before the new ones are added.
TEST(McpEntries, router_wraps_wanted_local_servers_and_unwraps_the_rest) {
    struct Case {
        char const* what;
        char const* config;
        Names names;
        char const* command;
    } const cases[] = {
        {"wrapped",
         R"({"mcp": {"s": {"type": "local", "command": ["p", "a"]}}})",
         {"*"},
         R"(["/app/tamsu","--mcp-router","s","p","a"])"},
        {"named",
         R"({"mcp": {"s": {"type": "local", "command": ["p", "a"]}}})",
         {"s"},
         R"(["/app/tamsu","--mcp-router","s","p","a"])"},
        {"unwrapped without names",
         R"({"mcp": {"s": {"type": "local", "command": ["/x", "--mcp-router", "s", "p", "a"]}}})",
         {},
         R"(["p","a"])"},
        {"switched off",
         R"({"mcp": {"s": {"type": "local", "enabled": false, "command": ["/x", "--mcp-router", "s", "p"]}}})",
         {"*"},
         R"(["p"])"},
        {"remote", R"({"mcp": {"s": {"type": "remote", "command": ["p", "a"]}}})", {"*"}, R"(["p","a"])"},
        {"number in command",
         R"({"mcp": {"s": {"type": "local", "command": ["p", 1]}}})",
         {"*"},
         R"(["p",1])"},
        {"tool rule of its own",
         R"({"tools": {"s_search": true}, "mcp": {"s": {"type": "local", "command": ["p"]}}})",
         {"*"},
         R"(["p"])"},
        {"router's own tool rule",
         R"({"permission": {"s_call_tool": "ask"}, "mcp": {"s": {"type": "local", "command": ["p"]}}})",
         {"*"},
         R"(["/app/tamsu","--mcp-router","s","p"])"},
        {"star rule",
         R"({"permission": {"*": "ask"}, "mcp": {"s": {"type": "local", "command": ["p"]}}})",
         {"*"},
         R"(["p"])"},
        {"old literature wrapper",
         R"({"mcp": {"s": {"type": "local", "command": ["/old", "--literature-mcp", "p", "a"]}}})",
         {"*"},
         R"(["/app/tamsu","--mcp-router","s","p","a"])"},
        {"browser never",
         R"({"mcp": {"veyra-browser": {"type": "local", "command": ["p"]}}})",
         {"*"},
         R"(["p"])"},
        {"empty own command", R"({"mcp": {"s": {"type": "local", "command": []}}})", {"*"}, "[]"},
    };
    // The star asks for all servers, yet a server stays bare if it is remote, switched off, the
    // browser, has a command that is empty or not all text, or is hit by a tool rule. The rule
    // s_call_tool names a tool of the router itself and does not prevent wrapping.
    for (auto const& test : cases)
        EXPECT_EQ(command_after(test.config, test.names), test.command) << test.what;
}

TEST(McpEntries, wrapping_and_unwrapping_round_trip_to_the_same_text) {
    // The start text is put into canonical form first; otherwise the exact comparison at the end
    // would fail on spacing alone.
    std::string const original = config_to_text(*parse_agent_config(
        R"({"mcp": {"s": {"type": "local", "command": ["p", "a"], "x": 1}, "r": {"type": "remote", "url": "u"}}})"));
    auto const wrapped = set_router_servers(original, "/app/tamsu", {"*"});
    ASSERT_TRUE(wrapped);
    // A wrapped command must not be wrapped a second time.
    EXPECT_EQ(set_router_servers(*wrapped, "/app/tamsu", {"*"}), std::nullopt);
    // Unwrapping needs no program path, so it is empty here. The extra member x and the remote
    // server must come back unchanged as well.
    auto const unwrapped = set_router_servers(*wrapped, "", {});
    EXPECT_EQ(unwrapped, original);
    EXPECT_EQ(set_router_servers("{ nope", "/app/tamsu", {"*"}), std::nullopt);
}

} // namespace
} // namespace tamsu
