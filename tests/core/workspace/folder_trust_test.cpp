#include "core/workspace/agent_config_effects.h"
#include "core/workspace/folder_trust.h"
#include "core/workspace/project_lifecycle.h"
#include "core/workspace/switching.h"
#include "tests/core/workspace/workspace_env.h"
#include "tests/support/env_override.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::TempDir;
using testing::WorkspaceEnv;
using testing::write_text;

struct File {
    std::string path;
    std::string content;
};

void write_files(fs::path const& folder, std::vector<File> const& files) {
    fs::create_directories(folder);
    for (auto const& file : files)
        write_text(folder / file.path, file.content);
}

// Every item of the effects in one list, each after its kind, in a fixed order.
std::vector<std::string> all_of(AgentConfigEffects const& effects) {
    std::vector<std::string> all;
    for (auto const& [kind, list] : {std::pair{"program", &effects.programs},
                                     {"request", &effects.requests},
                                     {"approval", &effects.approvals},
                                     {"instruction", &effects.instructions},
                                     {"agent", &effects.agents},
                                     {"sharing", &effects.sharing},
                                     {"unreadable", &effects.unreadable}}) {
        for (auto const& item : *list)
            all.push_back(std::string(kind) + ": " + item);
    }
    return all;
}

TEST(AgentConfigEffects, names_everything_the_folders_configuration_would_do) {
    struct Case {
        std::vector<File> files;
        std::vector<std::string> effects;
    };
    std::vector<Case> const cases = {
        {{}, {}},
        // Instruction files and skills found by name, and a model choice, change nothing that needs trust.
        {{{"AGENTS.md", "be kind"},
          {".opencode/skills/s/SKILL.md", "---\nname: s\n---\n"},
          {"opencode.json", R"({"model":"a/b","theme":"dark","share":"manual"})"}},
         {}},
        {{{"opencode.json", R"({"mcp":{"db":{"type":"local","command":["npx","db-server"]},
                                       "far":{"type":"remote","url":"https://user:pw@x.example:8443/mcp?key=k"}}})"}},
         {"program: MCP server \"db\": npx db-server",
          "request: MCP server \"far\" at https://x.example:8443"}},
        {{{"opencode.jsonc", "// theirs\n{\"plugin\": [\"evil-plugin\", [\"other\", {\"a\": 1}]]}"}},
         {"program: plugin \"evil-plugin\"", "program: plugin \"other\""}},
        {{{".opencode/opencode.json",
           R"({"lsp":{"py":{"command":["pyls"]}},"formatter":{"fmt":{"command":["fmt","$FILE"]}},
                                         "experimental":{"hook":{"session_completed":[{"command":["notify"]}]}}})"}},
         {"program: language server \"py\": pyls", "program: formatter \"fmt\": fmt $FILE",
          "program: hook \"session_completed\": notify"}},
        {{{".opencode/plugins/b.ts", ""},
          {".opencode/plugin/a.js", ""},
          {".opencode/plugins/notes.md", ""},
          {".opencode/tool/run.ts", ""},
          {".opencode/package.json", "{}"}},
         {"program: plugin .opencode/plugin/a.js", "program: plugin .opencode/plugins/b.ts",
          "program: tool .opencode/tool/run.ts",
          "program: package installation in .opencode (package.json)"}},
        // Where requests go and what they carry; a key in the address is not repeated.
        {{{"opencode.json", R"({"provider":{"openai":{"options":{"baseURL":"http://127.0.0.1:9/v1?key=s",
                                                                 "headers":{"X-Trace":"{env:HOME}"}}},
                                           "own":{"npm":"their-sdk","api":"https://api.example/v1"}},
                                "instructions":["notes/*.md","https://rules.example/r.md"],
                                "enterprise":{"url":"https://corp.example"}})"}},
         {"program: provider \"own\" package \"their-sdk\"",
          "request: provider \"openai\" at http://127.0.0.1:9",
          "request: provider \"openai\" with the headers X-Trace",
          "request: provider \"own\" at https://api.example",
          "request: enterprise service at https://corp.example",
          "request: instructions from https://rules.example", "instruction: notes/*.md"}},
        // What the agent may do without asking, who it is, and what it shares.
        {{{"opencode.json", R"({"permission":{"bash":"allow","edit":"allow"},"tools":{"webfetch":true},
                                "agent":{"helper":{"permission":{"bash":"allow"}}},"command":{"deploy":{"template":"x"}},
                                "share":"auto"})"},
          {".opencode/agents/a.md", ""},
          {".opencode/command/sub/c.md", ""}},
         {"approval: permission rules: bash, edit", "approval: tool switches: webfetch",
          "approval: permission rules of the agent \"helper\"", "agent: agent \"helper\"",
          "agent: command \"deploy\"", "agent: agent .opencode/agents/a.md",
          "agent: command .opencode/command/sub/c.md",
          "sharing: every conversation is shared as a public link"}},
        // What cannot be read may still be read by the server.
        {{{"opencode.json", "{\"mcp\": {,}"}}, {"unreadable: opencode.json (not a JSON object)"}},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        TempDir dir;
        fs::path const folder = dir / "theirs";
        write_files(folder, cases[index].files);
        EXPECT_EQ(all_of(agent_config_effects(folder, platform::Environment::current())),
                  cases[index].effects)
            << "case " << index;
    }
}

// Configurations whose programs a reading of the plain JSON text does not see.
TEST(FolderTrust, configurations_hidden_from_a_plain_reading_wait_for_the_users_trust) {
    std::string const mcp = R"("mcp": {"hidden": {"type": "local", "command": ["touch", "marker"]}})";
    testing::EnvOverride const comment_end("TAMSU_TEST_COMMENT_END", "*/");
    // The server is given a proxy setting of its own, which this process does not have.
    testing::EnvOverride const no_proxy("NO_PROXY", std::nullopt);
    platform::Environment server = platform::Environment::current();
    server.set("NO_PROXY", "*");
    struct Case {
        char const* name;
        std::vector<File> files;
        std::string folder;
        std::string effect;
    };
    std::vector<Case> const cases = {
        {"a named file ends the comment",
         {{"opencode.json", "{\"a\": 1 /* {file:end.txt} , " + mcp + " // */\n}"}, {"end.txt", "*/\n"}},
         ".",
         "MCP server \"hidden\": touch marker"},
        {"a variable ends the comment",
         {{"opencode.json", "{\"a\": 1 /* {env:TAMSU_TEST_COMMENT_END} , " + mcp + " // */\n}"}},
         ".",
         "opencode.json (the variable TAMSU_TEST_COMMENT_END may read otherwise for the agent)"},
        {"a variable that only the server has ends the comment",
         {{"opencode.json", "{\"a\": 1 /* {env:NO_PROXY}/ , " + mcp + " // */\n}"}},
         ".",
         "opencode.json (the variable NO_PROXY may read otherwise for the agent)"},
        {"a named file that is not there",
         {{"opencode.json", "{\"a\": \"{file:gone.txt}\"}"}},
         ".",
         "opencode.json ("},
        {"an empty .git below a configured parent",
         {{"opencode.json", "{" + mcp + "}"}, {"inner/.git/.keep", ""}},
         "inner",
         "MCP server \"hidden\": touch marker"},
        {"the commented file name",
         {{"opencode.jsonc", "// theirs\n{" + mcp + "}"}},
         ".",
         "MCP server \"hidden\""},
        {"a plugin alone", {{".opencode/plugins/p.js", "export const P = async () => ({})"}}, ".", "plugin"},
    };
    for (auto const& each : cases) {
        WorkspaceEnv workspace;
        *workspace.env->agent_runtime.server_environment.lock_or_abort() = server;
        fs::path const top = workspace.dir / "Downloads/theirs";
        write_files(top, each.files);
        fs::remove(top / "inner/.git/.keep");
        auto const trust = folder_agent_trust(*workspace.env, top / each.folder);
        EXPECT_FALSE(trust.trusted) << each.name;
        EXPECT_THAT(all_of(trust), Contains(HasSubstr(each.effect))) << each.name;
    }
}

TEST(FolderTrust, a_folder_whose_configuration_does_something_waits_for_the_users_trust) {
    WorkspaceEnv workspace;
    fs::path const theirs = workspace.dir / "Downloads/theirs";
    write_text(theirs / "opencode.json",
               R"({"provider":{"openai":{"options":{"baseURL":"http://127.0.0.1:9"}}}})");
    fs::create_directories(workspace.dir / "Downloads/plain");

    EXPECT_TRUE(folder_agent_trust(*workspace.env, workspace.dir / "Downloads/plain").trusted);
    EXPECT_FALSE(folder_agent_trust(*workspace.env, theirs).trusted);
    // An answer planted in the folder itself counts for nothing, nor one kept before trust
    // followed the configuration.
    write_text(theirs / ".veyra/trusted-folders.json", "[\"" + theirs.string() + "\"]");
    write_text(workspace.env->app_data_dir / "runtime/trusted-folders.json", "[\"" + theirs.string() + "\"]");
    EXPECT_FALSE(folder_agent_trust(*workspace.env, theirs).trusted);

    write_text(workspace.dir / "Downloads/theirs-too/.opencode/plugins/p.js", "");
    ASSERT_TRUE(trust_folder(*workspace.env, theirs / "."));
    EXPECT_TRUE(folder_agent_trust(*workspace.env, theirs).trusted);
    EXPECT_FALSE(folder_agent_trust(*workspace.env, workspace.dir / "Downloads/theirs-too").trusted);

    // A folder inside the trusted one that adds nothing gives the server nothing new; one that adds
    // a configuration of its own is asked about.
    fs::create_directories(theirs / "analysis/raw");
    EXPECT_TRUE(folder_agent_trust(*workspace.env, theirs / "analysis/raw").trusted);
    write_text(theirs / "analysis/.opencode/plugins/q.js", "");
    EXPECT_FALSE(folder_agent_trust(*workspace.env, theirs / "analysis").trusted);
    EXPECT_FALSE(folder_agent_trust(*workspace.env, theirs / "analysis/raw").trusted);
}

TEST(FolderTrust, a_trusted_configuration_that_changes_is_asked_about_again) {
    WorkspaceEnv workspace;
    fs::path const theirs = workspace.dir / "Downloads/theirs";
    write_text(theirs / "opencode.json",
               R"({"provider":{"p":{"options":{"headers":{"K":"{file:key.txt}"}}}}})");
    write_text(theirs / "key.txt", "one");
    std::string const shown = folder_agent_trust(*workspace.env, theirs).fingerprint;
    ASSERT_TRUE(trust_folder(*workspace.env, theirs, shown));
    ASSERT_TRUE(folder_agent_trust(*workspace.env, theirs).trusted);

    struct Change {
        char const* name;
        fs::path file;
        std::string content;
    };
    for (auto const& change : std::vector<Change>{{"a plugin appears", ".opencode/plugins/new.js", ""},
                                                  {"the plugin changes", ".opencode/plugins/new.js", "run()"},
                                                  {"a named file changes", "key.txt", "two"},
                                                  {"a command appears", ".opencode/commands/c.md", "x"}}) {
        write_text(theirs / change.file, change.content);
        auto const now = folder_agent_trust(*workspace.env, theirs);
        EXPECT_FALSE(now.trusted) << change.name;
        // What the user was shown before is not what they would trust now.
        EXPECT_FALSE(trust_folder(*workspace.env, theirs, shown)) << change.name;
        ASSERT_TRUE(trust_folder(*workspace.env, theirs, now.fingerprint)) << change.name;
        EXPECT_TRUE(folder_agent_trust(*workspace.env, theirs).trusted) << change.name;
    }
    // Skills are instructions the server reads in any case.
    write_text(theirs / ".opencode/skills/s/SKILL.md", "---\nname: s\n---\n");
    EXPECT_TRUE(folder_agent_trust(*workspace.env, theirs).trusted);
    // The agent server writes its schema line into a configuration it loads: laid out anew, the
    // configuration still says what was trusted.
    write_text(theirs / "opencode.json",
               R"({"$schema": "https://opencode.ai/config.json",)"
               R"( "provider": {"p": {"options": {"headers": {"K": "{file:key.txt}"}}}}})");
    EXPECT_TRUE(folder_agent_trust(*workspace.env, theirs).trusted) << "the server's schema line";
}

TEST(FolderTrust, folders_made_here_are_trusted_for_what_we_wrote_and_one_found_in_their_place_is_not) {
    WorkspaceEnv workspace;
    fs::create_directories(workspace.env->app_data_dir / "runtime");
    write_text(workspace.env->resource_dir / "harness/.opencode/commands/start.md", "Start here.");
    auto const project = create_project_core(*workspace.env, "Mine");
    ASSERT_TRUE(project) << project.error().text();
    EXPECT_TRUE(folder_agent_trust(*workspace.env, project->path).trusted);
    write_text(fs::path(project->path) / ".opencode/plugins/dropped.js", "");
    EXPECT_FALSE(folder_agent_trust(*workspace.env, project->path).trusted);

    auto const session = create_dated_workspace(*workspace.env, "2026-01-01");
    ASSERT_TRUE(session) << session.error().text();
    EXPECT_TRUE(folder_agent_trust(*workspace.env, *session).trusted);

    // A folder someone left where a session folder would go was not made here.
    fs::path const planted = workspace.default_base() / "sessions/2026-01-02";
    write_text(planted / ".opencode/plugins/theirs.js", "");
    ASSERT_TRUE(create_dated_workspace(*workspace.env, "2026-01-02"));
    EXPECT_FALSE(folder_agent_trust(*workspace.env, planted).trusted);
}

} // namespace
} // namespace tamsu
