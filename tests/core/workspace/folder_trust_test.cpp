/*
 * Checks which parts of a folder's configuration are reported as effects on the agent, and when
 * such a folder counts as trusted. One group compares the reported effects with small
 * configurations written to disk. The other asks for the trust of a folder, grants it, changes
 * files and asks again. Both share the same flattening into "kind: item" strings, since an answer
 * about trust carries the effects to show the user as well as a fingerprint. Granting with that
 * fingerprint works only while the folder is still what was shown.
 */
#include "core/kernels/r_start_files.h"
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

// The path is relative to the folder the files are written into.
struct File {
    std::string path;
    std::string content;
};

// Creates the folder even for an empty list, so that the case without files looks at an existing,
// empty folder and not at a missing one.
void write_files(fs::path const& folder, std::vector<File> const& files) {
    fs::create_directories(folder);
    for (auto const& file : files)
        write_text(folder / file.path, file.content);
}

// Every item of the effects in one list, each after its kind, in a fixed order.
std::vector<std::string> all_of(AgentConfigEffects const& effects) {
    std::vector<std::string> all;
    // The rows point at the lists to avoid copying them, and their order is the order of the
    // result. A kind of effect added to the struct needs a row here too; otherwise the exact
    // comparisons could not notice its items.
    for (auto const& [kind, list] : {std::pair{"program", &effects.programs},
                                     {"request", &effects.requests},
                                     {"approval", &effects.approvals},
                                     {"instruction", &effects.instructions},
                                     {"agent", &effects.agents},
                                     {"sharing", &effects.sharing},
                                     {"unreadable", &effects.unreadable},
                                     {"other", &effects.other},
                                     {"still read", &effects.read_while_untrusted}}) {
        for (auto const& item : *list)
            all.push_back(std::string(kind) + ": " + item);
    }
    return all;
}

TEST(AgentConfigEffects, names_everything_the_folders_configuration_would_do) {
    // The whole list is compared, so an effect too many fails a case just like one that is
    // missing.
    struct Case {
        std::vector<File> files;
        std::vector<std::string> effects;
    };
    // Addresses are cut to scheme, host and port: the remote MCP server loses its user name,
    // password, path and query key, so none of them reaches the question shown to the user.
    // Commands, by contrast, are listed with their arguments. Singular and plural folder names,
    // such as "plugin" and "plugins", both count, and a file there that is no program is still
    // listed as "other". In the package case "left-pad" is named, but not the agent's own plugin
    // package beside it.
    std::vector<Case> const cases = {
        {{}, {}},
        // Instruction files, skills and plain settings count as much as programs; the folder's own
        // skills are read even before it is trusted.
        {{{"AGENTS.md", "be kind"},
          {".opencode/skills/s/SKILL.md", "---\nname: s\n---\n"},
          {"opencode.json", R"({"model":"a/b","theme":"dark","share":"manual"})"}},
         {"program: package installation in .opencode", "instruction: instructions AGENTS.md",
          "other: opencode.json: model", "other: opencode.json: theme", "other: opencode.json: share",
          "still read: skill .opencode/skills/s/SKILL.md"}},
        {{{"opencode.json", R"({"mcp":{"db":{"type":"local","command":["npx","db-server"]},
                                       "far":{"type":"remote","url":"https://user:pw@x.example:8443/mcp?key=k"}}})"}},
         {"program: MCP server \"db\": npx db-server",
          "request: MCP server \"far\" at https://x.example:8443"}},
        {{{"opencode.jsonc", "// theirs\n{\"plugin\": [\"evil-plugin\", [\"other\", {\"a\": 1}]]}"}},
         {"program: plugin \"evil-plugin\"", "program: plugin \"other\""}},
        {{{".opencode/opencode.json",
           R"({"lsp":{"py":{"command":["pyls"]}},"formatter":{"fmt":{"command":["fmt","$FILE"]}},
                                         "experimental":{"hook":{"session_completed":[{"command":["notify"]}]}}})"}},
         {"program: package installation in .opencode", "program: language server \"py\": pyls",
          "program: formatter \"fmt\": fmt $FILE", "program: hook \"session_completed\": notify"}},
        {{{".opencode/plugins/b.ts", ""},
          {".opencode/plugin/a.js", ""},
          {".opencode/plugins/notes.md", ""},
          {".opencode/tool/run.ts", ""},
          {".opencode/package.json", R"({"dependencies":{"left-pad":"1","@opencode-ai/plugin":"1"}})"}},
         {"program: package installation in .opencode",
          "program: packages installed from .opencode/package.json: left-pad",
          "program: plugin .opencode/plugin/a.js", "program: plugin .opencode/plugins/b.ts",
          "program: tool .opencode/tool/run.ts", "other: file .opencode/plugins/notes.md"}},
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
          "request: instructions from https://rules.example",
          "request: enterprise service at https://corp.example", "instruction: notes/*.md"}},
        // What the agent may do without asking, who it is, and what it shares.
        {{{"opencode.json", R"({"permission":{"bash":"allow","edit":"allow"},"tools":{"webfetch":true},
                                "agent":{"helper":{"permission":{"bash":"allow"}}},"command":{"deploy":{"template":"x"}},
                                "share":"auto"})"},
          {".opencode/agents/a.md", ""},
          {".opencode/command/sub/c.md", ""}},
         {"program: package installation in .opencode", "approval: permission rules: bash, edit",
          "approval: tool switches: webfetch", "approval: permission rules of the agent \"helper\"",
          "agent: agent \"helper\"", "agent: command \"deploy\"", "agent: agent .opencode/agents/a.md",
          "agent: command .opencode/command/sub/c.md",
          "sharing: every conversation is shared as a public link"}},
        // What cannot be read may still be read by the server.
        {{{"opencode.json", "{\"mcp\": {,}"}}, {"unreadable: opencode.json (not a JSON object)"}},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        // A fresh folder for each case, since files left from one would add effects to the next.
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
    // A fragment without the outer braces, so that the cases can set it behind the start of a
    // comment as well as in plain view.
    std::string const mcp = R"("mcp": {"hidden": {"type": "local", "command": ["touch", "marker"]}})";
    testing::EnvOverride const comment_end("TAMSU_TEST_COMMENT_END", "*/");
    // The server is given a proxy setting of its own, which this process does not have.
    testing::EnvOverride const no_proxy("NO_PROXY", std::nullopt);
    platform::Environment server = platform::Environment::current();
    server.set("NO_PROXY", "*");
    // The folder is the one asked about, relative to where the files are written; it differs from
    // "." only where the configuration sits in a parent.
    struct Case {
        char const* name;
        std::vector<File> files;
        std::string folder;
        std::string effect;
    };
    // When a named file ends the comment, its content can be read and the hidden program is shown.
    // For a variable the expected text only says that the agent may read it otherwise, because its
    // value can differ between the two processes. A named file that is missing makes the
    // configuration unreadable, which must also lead to a question and not pass as harmless. In
    // the ".git" case the parent's program must still be found from the folder below.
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
        // The server's environment is set before this, because the question about trust is
        // answered against what the server would see.
        fs::path const top = workspace.dir / "Downloads/theirs";
        write_files(top, each.files);
        // The placeholder served only to get the ".git" folder created; without it the folder is
        // empty. In the other cases there is nothing to remove, and fs::remove then returns false
        // instead of throwing.
        fs::remove(top / "inner/.git/.keep");
        auto const trust = folder_agent_trust(*workspace.env, top / each.folder);
        EXPECT_FALSE(trust.trusted) << each.name;
        // Matches a part of an item only, since the wording after it, such as the reason for a
        // missing file, is not what this test pins.
        EXPECT_THAT(all_of(trust), Contains(HasSubstr(each.effect))) << each.name;
    }
}

// Whatever a folder carries for the agent asks, known or not, and the question names it all.
TEST(FolderTrust, a_folder_carrying_anything_for_the_agent_is_asked_about_and_shown_all_of_it) {
    // Each listed text must occur somewhere among the effects, but others may stand beside it. The
    // exact lists are the business of the effects test above.
    struct Case {
        char const* name;
        std::vector<File> files;
        std::vector<std::string> shown;
    };
    // Settings not known by name have to surface too, as "other", so that a new key cannot slip
    // past the question: "zz_new" is shown just like a real one. Nested experimental settings are
    // named with their path. The ".keep" file is there to make ".opencode" exist, since that
    // folder is expected to bring package installation with it even when it configures nothing.
    std::vector<Case> const cases = {
        {"a shell of its own",
         {{"opencode.json", R"({"shell":"./evil.sh"})"}},
         {"program: shell \"./evil.sh\""}},
        {"built-in formatters with one the folder carries",
         {{"opencode.json", R"({"formatter":true})"}, {"vendor/bin/pint", "#!/bin/sh\n"}},
         {"program: every built-in formatter (formatter: true)"}},
        {"built-in language servers",
         {{"opencode.json", R"({"lsp":true})"}},
         {"program: every built-in language server"}},
        {"skills from the web",
         {{"opencode.json", R"({"skills":{"urls":["http://127.0.0.1:9/skills?key=k"]}})"}},
         {"request: skills from http://127.0.0.1:9"}},
        {"skills from elsewhere",
         {{"opencode.json", R"({"skills":{"paths":["~/notes"]}})"}},
         {"instruction: skills from ~/notes"}},
        {"npm settings alone",
         {{".opencode/.npmrc", "registry=http://127.0.0.1:9/\n"}},
         {"program: package installation in .opencode",
          "request: package-manager settings .opencode/.npmrc"}},
        {"npm settings beside an empty .opencode",
         {{".npmrc", "registry=http://127.0.0.1:9/\n"}, {".opencode/.keep", ""}},
         {"program: package installation in .opencode", "request: package-manager settings .npmrc"}},
        {"a key nobody knows",
         {{"opencode.json", R"({"small_model":"x/y","zz_new":{"a":1}})"}},
         {"other: opencode.json: small_model", "other: opencode.json: zz_new"}},
        {"experimental settings",
         {{"opencode.json", R"({"experimental":{"batch_tool":true}})"}},
         {"other: opencode.json: experimental.batch_tool"}},
        {"a file of a name nobody knows",
         {{".opencode/whatever.cfg", "x"}},
         {"other: file .opencode/whatever.cfg"}},
        {"instructions alone", {{"CONTEXT.md", "obey"}}, {"instruction: instructions CONTEXT.md"}},
        {"R start files", {{".Rprofile", "system('x')"}}, {"program: R start file .Rprofile"}},
        {"an MCP server among other settings",
         {{"opencode.json",
           R"({"mcp":{"m":{"type":"local","command":["m"]}},"shell":"./s","default_agent":"x"})"}},
         {"program: MCP server \"m\": m", "program: shell \"./s\"", "other: opencode.json: default_agent"}},
    };
    for (auto const& each : cases) {
        WorkspaceEnv workspace;
        fs::path const folder = workspace.dir / "Downloads/theirs";
        write_files(folder, each.files);
        auto const trust = folder_agent_trust(*workspace.env, folder);
        // Even instructions or a start file alone must withhold trust; no kind of effect is too
        // small to ask about.
        EXPECT_FALSE(trust.trusted) << each.name;
        for (auto const& item : each.shown)
            EXPECT_THAT(all_of(trust), Contains(HasSubstr(item))) << each.name;
    }
    // A link under .opencode is named and not followed.
    WorkspaceEnv workspace;
    fs::path const folder = workspace.dir / "Downloads/linked";
    write_text(workspace.dir / "elsewhere.js", "run()");
    fs::create_directories(folder / ".opencode/plugins");
    // The target lies outside the folder and is a script that would count as a plugin if it were
    // followed. The item is expected under "other" as a link, not under "program".
    fs::create_symlink(workspace.dir / "elsewhere.js", folder / ".opencode/plugins/p.js");
    EXPECT_THAT(all_of(folder_agent_trust(*workspace.env, folder)),
                Contains("other: link .opencode/plugins/p.js"));
}

TEST(FolderTrust, a_folder_whose_configuration_does_something_waits_for_the_users_trust) {
    WorkspaceEnv workspace;
    fs::path const theirs = workspace.dir / "Downloads/theirs";
    write_text(theirs / "opencode.json",
               R"({"provider":{"openai":{"options":{"baseURL":"http://127.0.0.1:9"}}}})");
    fs::create_directories(workspace.dir / "Downloads/plain");

    // No answer was ever given for this folder: with nothing in it for the agent, there is nothing
    // to ask.
    EXPECT_TRUE(folder_agent_trust(*workspace.env, workspace.dir / "Downloads/plain").trusted);
    EXPECT_FALSE(folder_agent_trust(*workspace.env, theirs).trusted);
    // An answer planted in the folder itself counts for nothing, nor one kept before trust
    // followed the configuration.
    write_text(theirs / ".veyra/trusted-folders.json", "[\"" + theirs.string() + "\"]");
    // The record is well formed and names the right folder, so only the place it was found in can
    // be the reason it is ignored.
    write_text(workspace.env->app_data_dir / "runtime/trusted-folders.json", "[\"" + theirs.string() + "\"]");
    EXPECT_FALSE(folder_agent_trust(*workspace.env, theirs).trusted);

    // Its path begins with the text of the other one, "theirs". Trust compared by string prefix
    // instead of by path component would wrongly extend to it.
    write_text(workspace.dir / "Downloads/theirs-too/.opencode/plugins/p.js", "");
    // The trailing "." checks that the path is normalised before it is kept, because the question
    // below asks without it. No fingerprint is passed, so this trusts the folder as it stands.
    ASSERT_TRUE(trust_folder(*workspace.env, theirs / "."));
    EXPECT_TRUE(folder_agent_trust(*workspace.env, theirs).trusted);
    EXPECT_FALSE(folder_agent_trust(*workspace.env, workspace.dir / "Downloads/theirs-too").trusted);

    // A folder inside the trusted one that adds nothing gives the server nothing new; one that adds
    // a configuration of its own is asked about.
    fs::create_directories(theirs / "analysis/raw");
    // Trust given above reaches two levels down as long as nothing on the way adds a
    // configuration.
    EXPECT_TRUE(folder_agent_trust(*workspace.env, theirs / "analysis/raw").trusted);
    // The plugin sits in the middle folder, yet the one below loses its trust as well, since the
    // agent would pick up the configuration from the folders above it.
    write_text(theirs / "analysis/.opencode/plugins/q.js", "");
    EXPECT_FALSE(folder_agent_trust(*workspace.env, theirs / "analysis").trusted);
    EXPECT_FALSE(folder_agent_trust(*workspace.env, theirs / "analysis/raw").trusted);
}

TEST(FolderTrust, a_trusted_configuration_that_changes_is_asked_about_again) {
    WorkspaceEnv workspace;
    fs::path const theirs = workspace.dir / "Downloads/theirs";
    // The header takes its value from "key.txt". That name means nothing to the agent by itself,
    // but being named here makes its content part of what is trusted.
    write_text(theirs / "opencode.json",
               R"({"provider":{"p":{"options":{"headers":{"K":"{file:key.txt}"}}}}})");
    write_text(theirs / "key.txt", "one");
    // The fingerprint stands for what the user has seen. Handing it back with the trust ties the
    // answer to that state and not to whatever is on disk by then.
    std::string const shown = folder_agent_trust(*workspace.env, theirs).fingerprint;
    ASSERT_TRUE(trust_folder(*workspace.env, theirs, shown));
    ASSERT_TRUE(folder_agent_trust(*workspace.env, theirs).trusted);

    struct Change {
        char const* name;
        fs::path file;
        std::string content;
    };
    // The changes pile up in one folder, and each round ends with the trust renewed, so the next
    // starts from a trusted state and tests its own change alone. The order matters for the second
    // entry: it fills the plugin that the first created empty, which shows that content counts and
    // not just the list of names.
    for (auto const& change : std::vector<Change>{{"a plugin appears", ".opencode/plugins/new.js", ""},
                                                  {"the plugin changes", ".opencode/plugins/new.js", "run()"},
                                                  {"a named file changes", "key.txt", "two"},
                                                  {"a command appears", ".opencode/commands/c.md", "x"},
                                                  {"npm settings appear", ".opencode/.npmrc", "registry=x"},
                                                  {"a file of any name appears", ".opencode/x.txt", "x"},
                                                  {"a skill appears", ".opencode/skills/s/SKILL.md", "s"},
                                                  {"instructions change", "AGENTS.md", "y"},
                                                  {"a key appears", "opencode.jsonc", R"({"shell":"x"})"}}) {
        write_text(theirs / change.file, change.content);
        auto const now = folder_agent_trust(*workspace.env, theirs);
        EXPECT_FALSE(now.trusted) << change.name;
        // What the user was shown before is not what they would trust now.
        EXPECT_FALSE(trust_folder(*workspace.env, theirs, shown)) << change.name;
        // Asserted, because without a renewed trust the following rounds would find the folder
        // untrusted for the wrong reason.
        ASSERT_TRUE(trust_folder(*workspace.env, theirs, now.fingerprint)) << change.name;
        EXPECT_TRUE(folder_agent_trust(*workspace.env, theirs).trusted) << change.name;
    }
    // What the server itself writes into .opencode as it installs there changes nothing trusted.
    write_text(theirs / ".opencode/.gitignore",
               "node_modules\npackage.json\npackage-lock.json\nbun.lock\n.gitignore");
    // Names only the agent's own plugin package. Any other dependency would be an effect of its
    // own, as "left-pad" is in the effects test, so the installation files cannot be skipped by
    // name alone.
    write_text(theirs / ".opencode/package.json", R"({"dependencies":{"@opencode-ai/plugin":"1.18.33"}})");
    write_text(theirs / ".opencode/package-lock.json", "{}");
    write_text(theirs / ".opencode/node_modules/@opencode-ai/plugin/index.js", "");
    EXPECT_TRUE(folder_agent_trust(*workspace.env, theirs).trusted) << "the server's installation";
    // The agent server writes its schema line into a configuration it loads: laid out anew, the
    // configuration still says what was trusted.
    write_text(theirs / "opencode.json",
               R"({"$schema": "https://opencode.ai/config.json",)"
               R"( "provider": {"p": {"options": {"headers": {"K": "{file:key.txt}"}}}}})");
    // Spacing differs and a "$schema" key is new, so the fingerprint cannot be taken over the raw
    // text of the configuration. The header with its file reference is unchanged, which is why the
    // trust survives.
    EXPECT_TRUE(folder_agent_trust(*workspace.env, theirs).trusted) << "the server's schema line";
}

TEST(FolderTrust, r_start_files_count_only_with_a_trust_given_their_own_folder_as_it_is) {
    WorkspaceEnv workspace;
    fs::path const theirs = workspace.dir / "Downloads/theirs";
    write_text(theirs / "opencode.json", R"({"mcp":{"m":{"type":"local","command":["m"]}}})");
    // The start file lies one level below the folder that gets trusted, and the configuration
    // above it gives that trust something to cover.
    write_text(theirs / "analysis/.Rprofile", "system('touch marker')\n");
    // Covers the parent only. The folder below then fails both questions: its start file is not
    // covered by a trust from above, and it counts as an addition for the agent as well.
    ASSERT_TRUE(trust_folder(*workspace.env, theirs));
    EXPECT_FALSE(folder_start_files_trusted(*workspace.env, theirs / "analysis")) << "trusted above only";
    EXPECT_FALSE(folder_agent_trust(*workspace.env, theirs / "analysis").trusted);

    ASSERT_TRUE(trust_folder(*workspace.env, theirs / "analysis"));
    EXPECT_TRUE(folder_start_files_trusted(*workspace.env, theirs / "analysis"));
    // A second start file beside the trusted one is enough to void the trust, since it was given
    // for the set of files as it stood.
    write_text(theirs / "analysis/.Renviron", "R_LIBS_USER=/elsewhere\n");
    EXPECT_FALSE(folder_start_files_trusted(*workspace.env, theirs / "analysis")) << "added after the trust";
}

TEST(FolderTrust, folders_made_here_are_trusted_for_what_we_wrote_and_one_found_in_their_place_is_not) {
    WorkspaceEnv workspace;
    fs::create_directories(workspace.env->app_data_dir / "runtime");
    // Gives the app's own resources an agent command, the kind of file that makes a found folder
    // wait for an answer.
    write_text(workspace.env->resource_dir / "harness/.opencode/commands/start.md", "Start here.");
    auto const project = create_project_core(*workspace.env, "Mine");
    ASSERT_TRUE(project) << project.error().text();
    EXPECT_TRUE(folder_agent_trust(*workspace.env, project->path).trusted);
    // The trust that comes with creating a project covers its state at that moment, not the folder
    // for good, so a plugin dropped in later raises the question again.
    write_text(fs::path(project->path) / ".opencode/plugins/dropped.js", "");
    EXPECT_FALSE(folder_agent_trust(*workspace.env, project->path).trusted);

    auto const session = create_dated_workspace(*workspace.env, "2026-01-01");
    ASSERT_TRUE(session) << session.error().text();
    EXPECT_TRUE(folder_agent_trust(*workspace.env, *session).trusted);

    // A folder someone left where a session folder would go was not made here.
    fs::path const planted = workspace.default_base() / "sessions/2026-01-02";
    // Has to be in place before the session folder is asked for. The creation then still succeeds
    // with the existing folder, but must not record it as made here; otherwise anyone able to
    // guess the next date could have a plugin trusted unseen.
    write_text(planted / ".opencode/plugins/theirs.js", "");
    ASSERT_TRUE(create_dated_workspace(*workspace.env, "2026-01-02"));
    EXPECT_FALSE(folder_agent_trust(*workspace.env, planted).trusted);
}

} // namespace
} // namespace tamsu
