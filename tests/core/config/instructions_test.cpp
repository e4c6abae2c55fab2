/*
 * Checks the editors that put instruction files, agent prompts, compaction and a plugin into a
 * configuration text. An editor takes the whole text and returns the changed one, or nothing when
 * the text already fits or cannot be parsed. The first test chains four of them from an empty
 * text, handing the output of one to the next, and then repeats them to show that they settle. The
 * others use tables of single edits, where the user's own values have to survive.
 */
#include "core/config/instructions.h"
#include "tests/core/config/config_text.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::compact;

// The folder matters: a MEMORY.md elsewhere is treated as an outdated entry and not as this one.
constexpr char const* memory = "/data/tamsu/MEMORY.md";
constexpr char const* app_instructions = "/data/runtime/xdg-config/opencode/APP_INSTRUCTIONS.md";

TEST(Instructions, a_new_profile_gets_memory_instructions_prompts_and_compaction) {
    std::string text;
    // The unary plus turns each lambda into a plain function pointer. Without it the four would
    // have different types and could not share one initializer list. The paths need no capture
    // because they are constants of the namespace.
    for (auto const step : {+[](std::string const& t) { return set_compaction(t); },
                            +[](std::string const& t) { return set_memory_instruction(t, memory, true); },
                            +[](std::string const& t) { return set_app_instructions(t, app_instructions); },
                            +[](std::string const& t) { return set_agent_prompts(t); }}) {
        // Every step must report a change, since none of the earlier ones has written its part;
        // the assertion also guards the dereference below.
        auto const changed = step(text);
        ASSERT_TRUE(changed);
        text = *changed;
    }
    // The order of the steps shows in the text: compaction comes first, and the application's
    // instructions follow the two memory entries.
    EXPECT_EQ(compact(text), R"({"compaction":{"auto":true},)"
                             R"("instructions":["/data/tamsu/MEMORY.md","AGENTS.md",)"
                             R"("/data/runtime/xdg-config/opencode/APP_INSTRUCTIONS.md"],)"
                             R"("agent":{"build":{"prompt":"{file:./RESEARCH_PROMPT.md}"},)"
                             R"("plan":{"prompt":"{file:./RESEARCH_PROMPT.md}"},)"
                             R"("general":{"prompt":"{file:./RESEARCH_PROMPT.md}"}}})");
    EXPECT_TRUE(has_memory_instruction(text, memory));
    // On the finished text all four editors must find nothing to do.
    EXPECT_EQ(set_compaction(text), std::nullopt);
    EXPECT_EQ(set_app_instructions(text, app_instructions), std::nullopt);
    EXPECT_EQ(set_agent_prompts(text), std::nullopt);
    EXPECT_EQ(set_memory_instruction(text, memory, true), std::nullopt);

    // Switching memory off removes AGENTS.md together with the memory file, but must leave the
    // application's instructions in the list.
    auto const off = set_memory_instruction(text, memory, false);
    ASSERT_TRUE(off);
    EXPECT_EQ(to_compact_json((*parse_agent_config(*off))["instructions"]),
              R"(["/data/runtime/xdg-config/opencode/APP_INSTRUCTIONS.md"])");
}

// The memory file and AGENTS.md work as a pair. If one is missing, the other is taken out and both
// are appended, so ["/data/tamsu/MEMORY.md", "x.md"] becomes x.md, memory, AGENTS.md. When
// switching off leaves the list empty, the member itself goes.
TEST(Instructions, memory_switch_cases) {
    struct Case {
        char const* what;
        char const* text;
        bool enabled;
        char const* expected;
    } const cases[] = {
        {"off removes an instructions list of memory entries only",
         R"({"instructions": ["/data/tamsu/MEMORY.md", "AGENTS.md"], "z": 1})", false, R"({"z":1})"},
        {"on re-appends both when one is missing", R"({"instructions": ["/data/tamsu/MEMORY.md", "x.md"]})",
         true, R"({"instructions":["x.md","/data/tamsu/MEMORY.md","AGENTS.md"]})"},
        {"a memory file in another folder does not count and goes",
         R"({"instructions": ["C:\\old\\MEMORY.md", "AGENTS.md"]})", true,
         R"({"instructions":["/data/tamsu/MEMORY.md","AGENTS.md"]})"},
        {"already off", R"({"instructions": ["x.md"]})", false, "nothing"},
        {"not an array", R"({"instructions": "x"})", true,
         R"({"instructions":["/data/tamsu/MEMORY.md","AGENTS.md"]})"},
        {"unreadable", "{ nope", true, "nothing"},
    };
    for (auto const& test : cases)
        EXPECT_EQ(compact(set_memory_instruction(test.text, memory, test.enabled)), test.expected)
            << test.what;
    // The query compares the full path, so a pair with a memory file from another folder does not
    // count as switched on.
    EXPECT_FALSE(has_memory_instruction(R"({"instructions": ["C:\\old\\MEMORY.md", "AGENTS.md"]})", memory));
}

TEST(Instructions, prompts_plugins_and_compaction_keep_what_the_user_set) {
    // A prompt that is text belongs to the user and stays. The number 3 is no prompt and is
    // replaced in its place, and the missing general agent is added at the end.
    EXPECT_EQ(
        compact(set_agent_prompts(R"({"agent": {"plan": {"prompt": "mine"}, "build": {"prompt": 3}}})")),
        R"({"agent":{"plan":{"prompt":"mine"},"build":{"prompt":"{file:./RESEARCH_PROMPT.md}"},)"
        R"("general":{"prompt":"{file:./RESEARCH_PROMPT.md}"}}})");
    EXPECT_EQ(set_agent_prompts("{ nope"), std::nullopt);

    // The full path is the entry to be written; the bare file name finds older entries of the same
    // plugin in other folders.
    char const* entry = "/app/plugins/goal-plugin.server.js";
    char const* name = "goal-plugin.server.js";
    struct Case {
        char const* what;
        char const* text;
        char const* expected;
    } const cases[] = {
        {"old path replaced", R"({"plugin": ["/old/goal-plugin.server.js", "x.js"]})",
         R"({"plugin":["x.js","/app/plugins/goal-plugin.server.js"]})"},
        {"duplicate entry kept once at the end",
         R"({"plugin": ["/app/plugins/goal-plugin.server.js", "x.js", "/app/plugins/goal-plugin.server.js"]})",
         R"({"plugin":["x.js","/app/plugins/goal-plugin.server.js"]})"},
        {"a user's file whose name merely ends the same stays",
         R"({"plugin": ["/p/my-goal-plugin.server.js"]})",
         R"({"plugin":["/p/my-goal-plugin.server.js","/app/plugins/goal-plugin.server.js"]})"},
        {"and does not count as the current entry",
         R"({"plugin": ["/p/my-goal-plugin.server.js", "/app/plugins/goal-plugin.server.js"]})", "nothing"},
        {"current", R"({"plugin": ["/app/plugins/goal-plugin.server.js"]})", "nothing"},
        {"empty text", "", R"({"plugin":["/app/plugins/goal-plugin.server.js"]})"},
    };
    // Outdated and repeated entries are dropped before the current one is appended, so the result
    // holds it once, at the end. A list that already has it once and no outdated one is not
    // touched, wherever it stands.
    for (auto const& test : cases)
        EXPECT_EQ(compact(set_plugin_list(test.text, entry, name)), test.expected) << test.what;

    // An explicit false is a choice of the user, so compaction is not switched on again.
    EXPECT_EQ(set_compaction(R"({"compaction": {"auto": false}})"), std::nullopt);
}

} // namespace
} // namespace tamsu
