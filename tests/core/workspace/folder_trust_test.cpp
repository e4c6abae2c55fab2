#include "core/workspace/agent_config_programs.h"
#include "core/workspace/folder_trust.h"
#include "core/workspace/project_lifecycle.h"
#include "core/workspace/switching.h"
#include "tests/core/workspace/workspace_env.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::TempDir;
using testing::WorkspaceEnv;
using testing::write_text;

TEST(AgentConfigPrograms, names_what_the_folders_configuration_would_start) {
    struct File {
        std::string path;
        std::string content;
    };
    struct Case {
        std::vector<File> files;
        std::vector<std::string> programs;
    };
    std::vector<Case> const cases = {
        {{}, {}},
        // Instructions and skills start nothing; neither do remote MCP servers.
        {{{"AGENTS.md", "be kind"},
          {".opencode/skills/s/SKILL.md", "---\nname: s\n---\n"},
          {"opencode.json", R"({"mcp":{"far":{"type":"remote","url":"https://x"}},"model":"a/b"})"}},
         {}},
        {{{"opencode.json", R"({"mcp":{"db":{"type":"local","command":["npx","db-server"]}}})"}},
         {"MCP server \"db\": npx db-server"}},
        {{{"opencode.jsonc", "// theirs\n{\"plugin\": [\"evil-plugin\", [\"other\", {\"a\": 1}]]}"}},
         {"plugin \"evil-plugin\"", "plugin \"other\""}},
        {{{".opencode/opencode.json",
           R"({"lsp":{"py":{"command":["pyls"]}},"formatter":{"fmt":{"command":["fmt","$FILE"]}}})"}},
         {"language server \"py\": pyls", "formatter \"fmt\": fmt $FILE"}},
        {{{".opencode/plugins/b.ts", ""}, {".opencode/plugin/a.js", ""}, {".opencode/plugins/notes.md", ""}},
         {"plugin .opencode/plugin/a.js", "plugin .opencode/plugins/b.ts"}},
        {{{".opencode/tool/run.ts", ""}}, {"tool .opencode/tool/run.ts"}},
        {{{".opencode/package.json", "{}"}}, {"package installation in .opencode (package.json)"}},
        // What cannot be read may still be read by the server.
        {{{"opencode.json", "{\"mcp\": {,}"}}, {"configuration opencode.json (could not be read)"}},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        TempDir dir;
        fs::path const folder = dir / "theirs";
        fs::create_directories(folder / ".git");
        for (auto const& file : cases[index].files)
            write_text(folder / file.path, file.content);
        EXPECT_EQ(agent_config_programs(folder), cases[index].programs) << "case " << index;
    }
}

TEST(AgentConfigPrograms, reads_the_folders_above_up_to_the_repository) {
    TempDir dir;
    fs::create_directories(dir / "outer/repo/.git");
    fs::create_directories(dir / "outer/repo/sub/deeper");
    write_text(dir / "outer/opencode.json", R"({"plugin":["above-the-repository"]})");
    write_text(dir / "outer/repo/opencode.json", R"({"plugin":["repository"]})");
    write_text(dir / "outer/repo/sub/.opencode/tools/t.js", "");
    EXPECT_THAT(agent_config_programs(dir / "outer/repo/sub/deeper"),
                ElementsAre("tool ../.opencode/tools/t.js", "plugin \"repository\""));
}

TEST(FolderTrust, a_folder_whose_configuration_starts_programs_waits_for_the_users_trust) {
    WorkspaceEnv workspace;
    fs::path const theirs = workspace.dir / "Downloads/theirs";
    write_text(theirs / ".opencode/plugins/p.js", "");
    fs::create_directories(workspace.dir / "Downloads/plain");

    EXPECT_TRUE(folder_agent_trust(*workspace.env, workspace.dir / "Downloads/plain").trusted);
    auto const before = folder_agent_trust(*workspace.env, theirs);
    EXPECT_FALSE(before.trusted);
    EXPECT_THAT(before.programs, ElementsAre("plugin .opencode/plugins/p.js"));
    // An answer planted in the folder itself counts for nothing.
    write_text(theirs / ".veyra/trusted-folders.json", "[\"" + theirs.string() + "\"]");
    EXPECT_FALSE(folder_agent_trust(*workspace.env, theirs).trusted);

    write_text(workspace.dir / "Downloads/theirs-too/.opencode/plugins/p.js", "");
    ASSERT_TRUE(trust_folder(*workspace.env, theirs / "."));
    EXPECT_TRUE(folder_agent_trust(*workspace.env, theirs).trusted);
    EXPECT_FALSE(folder_agent_trust(*workspace.env, workspace.dir / "Downloads/theirs-too").trusted);
}

TEST(FolderTrust, folders_made_here_are_trusted_and_one_found_in_their_place_is_not) {
    WorkspaceEnv workspace;
    fs::create_directories(workspace.env->app_data_dir / "runtime");
    auto const project = create_project_core(*workspace.env, "Mine");
    ASSERT_TRUE(project) << project.error().text();
    write_text(fs::path(project->path) / ".opencode/plugins/mine.js", "");
    EXPECT_TRUE(folder_agent_trust(*workspace.env, project->path).trusted);

    auto const session = create_dated_workspace(*workspace.env, "2026-01-01");
    ASSERT_TRUE(session) << session.error().text();
    write_text(fs::path(*session) / ".opencode/plugins/mine.js", "");
    EXPECT_TRUE(folder_agent_trust(*workspace.env, *session).trusted);

    // A folder someone left where a session folder would go was not made here.
    fs::path const planted = workspace.default_base() / "sessions/2026-01-02";
    write_text(planted / ".opencode/plugins/theirs.js", "");
    ASSERT_TRUE(create_dated_workspace(*workspace.env, "2026-01-02"));
    EXPECT_FALSE(folder_agent_trust(*workspace.env, planted).trusted);
}

} // namespace
} // namespace tamsu
