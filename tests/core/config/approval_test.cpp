/*
 * Checks the permission section of the agent config: how the approval mode is read from it, how
 * choosing a mode rewrites it, and how later additions fill gaps in an existing one. The mode is
 * not stored by name but follows from the shape of the section, so the writer and the reader have
 * to agree on that shape. Writing replaces the section as a whole, while the additions keep what
 * is there and return nothing when there is nothing to change. The pattern list above the tests is
 * the shared reference for both.
 */
#include "core/config/approval.h"
#include "tests/core/config/config_text.h"

#include <gtest/gtest.h>
#include <set>

namespace tamsu {
namespace {

using testing::canonical;
using testing::compact;

// Every shell pattern that the mode "approve" asks for, in the order written.
std::vector<std::string> const golden_patterns = {
    "rm *",
    "* rm *",
    "*/rm *",
    "rmdir *",
    "* rmdir *",
    "*/rmdir *",
    "shred *",
    "* shred *",
    "*/shred *",
    "git clean *",
    "* git clean *",
    "*/git clean *",
    "sudo *",
    "* sudo *",
    "*/sudo *",
    "su *",
    "* su *",
    "*/su *",
    "chmod *",
    "* chmod *",
    "*/chmod *",
    "chown *",
    "* chown *",
    "*/chown *",
    "kill *",
    "* kill *",
    "*/kill *",
    "pkill *",
    "* pkill *",
    "*/pkill *",
    "killall *",
    "* killall *",
    "*/killall *",
    "launchctl *",
    "* launchctl *",
    "*/launchctl *",
    "systemctl *",
    "* systemctl *",
    "*/systemctl *",
    "crontab *",
    "* crontab *",
    "*/crontab *",
    "osascript *",
    "* osascript *",
    "*/osascript *",
    "diskutil *",
    "* diskutil *",
    "*/diskutil *",
    "dd *",
    "* dd *",
    "*/dd *",
    "pip install *",
    "* pip install *",
    "*/pip install *",
    "pip3 install *",
    "* pip3 install *",
    "*/pip3 install *",
    "uv add *",
    "* uv add *",
    "*/uv add *",
    "uv pip install *",
    "* uv pip install *",
    "*/uv pip install *",
    "npm install *",
    "* npm install *",
    "*/npm install *",
    "npm i *",
    "* npm i *",
    "*/npm i *",
    "pnpm add *",
    "* pnpm add *",
    "*/pnpm add *",
    "pnpm install *",
    "* pnpm install *",
    "*/pnpm install *",
    "yarn add *",
    "* yarn add *",
    "*/yarn add *",
    "conda install *",
    "* conda install *",
    "*/conda install *",
    "mamba install *",
    "* mamba install *",
    "*/mamba install *",
    "brew install *",
    "* brew install *",
    "*/brew install *",
    "cargo install *",
    "* cargo install *",
    "*/cargo install *",
    "gem install *",
    "* gem install *",
    "*/gem install *",
    "apt install *",
    "* apt install *",
    "*/apt install *",
    "apt-get install *",
    "* apt-get install *",
    "*/apt-get install *",
    "ssh *",
    "* ssh *",
    "*/ssh *",
    "scp *",
    "* scp *",
    "*/scp *",
    "sftp *",
    "* sftp *",
    "*/sftp *",
    "rsync *",
    "* rsync *",
    "*/rsync *",
    "curl *",
    "* curl *",
    "*/curl *",
    "wget *",
    "* wget *",
    "*/wget *",
    "nc *",
    "* nc *",
    "*/nc *",
    "git push *",
    "* git push *",
    "*/git push *",
    "modal *",
    "* modal *",
    "*/modal *",
    "sbatch *",
    "* sbatch *",
    "*/sbatch *",
    "ego-browser *",
    "* ego-browser *",
    "*/ego-browser *",
};

// Folds success and failure into one string, so that a test can compare either outcome in a single
// expectation.
std::string compact_result(Result<std::string> const& result) {
    return result ? compact(*result) : "error: " + result.error().text();
}

TEST(Approval, the_132_shell_patterns_match_the_golden_list) {
    // Compared as a sequence, so a change of order fails as well as a change of content. The 132
    // patterns are 44 commands in three forms each.
    EXPECT_EQ(all_dangerous_command_patterns(), golden_patterns);
    // The patterns become keys of a JSON object, where a repeated one would vanish without notice
    // and leave fewer than 132 rules.
    EXPECT_EQ(std::set<std::string>(golden_patterns.begin(), golden_patterns.end()).size(),
              golden_patterns.size());
    // The three forms catch the command at the start of the line, after other words, and at the
    // end of a path.
    EXPECT_EQ(dangerous_command_patterns("git push"),
              (std::vector<std::string>{"git push *", "* git push *", "*/git push *"}));
}

// "approve" means that bash is an object, even an empty one; its rules are not looked at. Another
// permission value gives "full", including a section that lacks bash. No mode is returned when the
// section is missing or the text cannot be parsed.
TEST(Approval, mode_is_read_from_the_permission_member) {
    struct Case {
        char const* text;
        std::optional<std::string> mode;
    } const cases[] = {
        {"", std::nullopt},
        {R"({"model": "x"})", std::nullopt},
        {R"({"permission": {"bash": {}}})", "approve"},
        {R"({"permission": {"bash": "allow"}})", "full"},
        {R"({"permission": {"edit": "deny"}})", "full"},
        {R"({"permission": "allow"})", "full"},
        {"{ nope", std::nullopt},
    };
    for (auto const& test : cases)
        EXPECT_EQ(read_bash_approval(test.text), test.mode) << test.text;
}

TEST(Approval, writing_a_mode_rebuilds_permission_in_its_place) {
    // The old edit and bash rules are dropped, not merged, yet the section keeps its place between
    // a and z. The new section has no bash member, which the reader takes as "full".
    EXPECT_EQ(compact_result(write_bash_permissions(
                  R"({"a": 1, "permission": {"edit": "deny", "bash": {"ls *": "allow"}}, "z": 2})", "full")),
              R"({"a":1,"permission":{"external_directory":{"*":"allow"}},"z":2})");

    auto const approve = write_bash_permissions("", "approve");
    ASSERT_TRUE(approve);
    // Held by value, because the parsed document is a temporary that ends with this statement.
    Json const permission = (*parse_agent_config(*approve))["permission"];
    // Keys are gathered in the order they were written, so the comparison below also pins the
    // order of the sections.
    std::vector<std::string> keys;
    for (auto const& [key, value] : permission.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"bash", "webfetch", "external_directory",
                                              "veyra-browser_agent_browser_*", "computer",
                                              "paper-search_call_tool"}));
    std::vector<std::string> bash;
    for (auto const& [key, value] : permission["bash"].items()) {
        bash.push_back(key);
        EXPECT_EQ(value, "ask");
    }
    EXPECT_EQ(bash, golden_patterns);
    // The expected rules come from the same function, since the temporary folder differs between
    // machines.
    EXPECT_EQ(permission["external_directory"], temp_directory_rules());
}

// Mode names are matched with case, and an empty mode is no default. "[]" is valid JSON but not an
// object, so the write is refused, unlike an empty text, which the test above accepts as an empty
// config.
TEST(Approval, writing_refuses_an_unknown_mode_or_an_unreadable_text) {
    EXPECT_EQ(compact_result(write_bash_permissions("", "Approve")),
              "error: unknown approval mode \"Approve\"");
    EXPECT_EQ(compact_result(write_bash_permissions("", "")), "error: unknown approval mode \"\"");
    EXPECT_EQ(compact_result(write_bash_permissions("[]", "full")),
              "error: invalid existing config: config is not a JSON object");
}

TEST(Approval, top_ups_add_only_what_is_missing_in_approve_mode) {
    // One pattern is present with a value other than "ask". It must keep its "allow" while the
    // other 131 are added.
    std::string const partial = canonical(R"({"permission": {"bash": {"rm *": "allow"}}})");
    auto const topped = ask_dangerous_bash(partial);
    ASSERT_TRUE(topped);
    Json const bash = (*parse_agent_config(*topped))["permission"]["bash"];
    EXPECT_EQ(bash.size(), 132u);
    EXPECT_EQ(bash["rm *"], "allow");
    EXPECT_EQ(bash["* rm *"], "ask");
    // A second pass finds nothing missing and returns no text, which spares the caller a needless
    // write.
    EXPECT_EQ(ask_dangerous_bash(*topped), std::nullopt);

    EXPECT_EQ(compact(ask_browser_tools(partial)),
              R"({"permission":{"bash":{"rm *":"allow"},"veyra-browser_agent_browser_*":"ask"}})");
    // "nothing" is how the helper shows an empty result. An existing "deny" for the tool counts as
    // an answer already given and is not weakened to "ask".
    EXPECT_EQ(compact(ask_computer_tool(R"({"permission": {"bash": {}, "computer": "deny"}})")), "nothing");
    EXPECT_EQ(compact(ask_paper_search_call(R"({"permission": {"bash": {}}})")),
              R"({"permission":{"bash":{},"paper-search_call_tool":"ask"}})");
    // Here bash is not an object, so the config is not in approve mode and no "ask" rule may be
    // added. The same holds below, where bash is absent.
    EXPECT_EQ(compact(ask_paper_search_call(R"({"permission": {"bash": "allow"}})")), "nothing");
    EXPECT_EQ(compact(ask_dangerous_bash(R"({"permission": {"edit": "deny"}})")), "nothing");

    // This section reads as "full", and it gains the same external_directory rule that writing
    // "full" creates. A member that is already there stays as it is, even when empty, and a config
    // without a permission section is not given one.
    EXPECT_EQ(compact(allow_temp_directories(R"({"permission": {"edit": "deny"}})")),
              R"({"permission":{"edit":"deny","external_directory":{"*":"allow"}}})");
    EXPECT_EQ(compact(allow_temp_directories(R"({"permission": {"external_directory": {}}})")), "nothing");
    EXPECT_EQ(compact(allow_temp_directories("{}")), "nothing");
    EXPECT_EQ(compact(allow_temp_directories("{ nope")), "nothing");
}

// Backslashes become slashes and a trailing slash is cut. On macOS /tmp and /var are links into
// /private, so such folders are listed under both names. The root and an empty folder give no
// variants: once the slash is cut nothing is left, and a rule built from that would cover the
// whole file system.
TEST(Approval, temporary_folder_variants) {
    struct Case {
        char const* folder;
        std::vector<std::string> variants;
    } const cases[] = {
        {"C:\\Users\\user\\AppData\\Local\\Temp\\", {"C:/Users/user/AppData/Local/Temp"}},
        {"/var/folders/ab/T/", {"/var/folders/ab/T", "/private/var/folders/ab/T"}},
        {"/tmp", {"/tmp", "/private/tmp"}},
        {"/", {}},
        {"", {}},
    };
    for (auto const& test : cases) {
        std::vector<std::string> variants;
        push_temp_dir_variants(variants, test.folder);
        EXPECT_EQ(variants, test.variants) << test.folder;
    }
    EXPECT_EQ(to_compact_json(temp_directory_rules_for("/tmp/")),
              R"({"/tmp/*":"allow","/tmp/**":"allow","/private/tmp/*":"allow","/private/tmp/**":"allow"})");
    EXPECT_EQ(to_compact_json(temp_directory_rules_for("/")), "{}");
}

} // namespace
} // namespace tamsu
