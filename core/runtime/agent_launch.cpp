/*
 * Prepares the agent's profile before a launch and then starts the server in the active workspace.
 * Folders and resources come first; then, under the configuration lock, one ConfigDraft carries
 * the configuration text through a chain of editors and writes it once. An editor takes the
 * current text and answers a new one, or none to leave it, so later editors see what earlier ones
 * did. Instruction and plugin files are put on disk before the entries that name them. A failure
 * among the managed settings still lets the finished edits be saved before the error is returned.
 */
#include "core/runtime/agent_launch.h"

#include "core/account/tamsu_device.h"
#include "core/config/agent_config_file.h"
#include "core/config/approval.h"
#include "core/config/hosted_provider.h"
#include "core/config/instructions.h"
#include "core/config/mcp_entries.h"
#include "core/environment/runtime_paths.h"
#include "core/runtime/agent_prompts.h"
#include "core/runtime/agent_server_process.h"
#include "core/runtime/config_quarantine.h"
#include "core/runtime/memory_files.h"
#include "core/runtime/plugin_deployment.h"
#include "core/runtime/profile_resources.h"
#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "core/workspace/locations.h"
#include "tamsu/platform/environment.h"
#include "tamsu/platform/known_folders.h"
#include "tamsu/platform/program_lookup.h"

#include <functional>
#include <mutex>

namespace tamsu {

namespace {

using Editor = std::function<std::optional<std::string>(std::string_view)>;

// The configuration text an edit starts from: empty when there is no file yet. A file that is
// there but cannot be read as text gives none, and the edit is skipped, so that it is never
// replaced by a file holding only the managed settings.
std::optional<std::string> read_config_text(std::filesystem::path const& file) {
    std::error_code error;
    // A check that itself fails is not taken for absence: with an error set, the code goes on to
    // the read, and a failed read gives none instead of an empty start.
    if (!std::filesystem::exists(file, error) && !error)
        return std::string();
    auto text = read_file(file);
    if (!text || !is_valid_utf8(*text))
        return std::nullopt;
    return std::move(*text);
}

// The launch's edits of the configuration, each made on the text the one before left and written
// together once: every write is a durable one, which a busy disk makes slow.
class ConfigDraft {
  public:
    // The file is read here, so a draft has to be built after the lock is taken. m_text is read
    // through m_file, which works because m_file is declared first.
    explicit ConfigDraft(std::filesystem::path file)
        : m_file(std::move(file)), m_text(read_config_text(m_file)) {}

    void apply(Editor const& editor) {
        if (!m_text)
            return;
        // An answered text marks the draft as edited even if it equals the old one. An editor with
        // nothing to change should therefore answer none, which spares the write.
        if (auto edited = editor(*m_text)) {
            m_text = std::move(*edited);
            m_edited = true;
        }
    }

    // Success without a write covers two cases, a file that could not be read and a chain in which
    // no editor answered a text; the launch goes on in both.
    Result<void> save() const {
        if (!m_text || !m_edited)
            return {};
        // The configuration holds provider keys and connector tokens: its owner alone may read it.
        return write_file_atomic(m_file, *m_text, FileAccess::OwnerOnly);
    }

  private:
    std::filesystem::path m_file;
    std::optional<std::string> m_text;
    bool m_edited = false;
};

// Paths written into the configuration. On this platform "/" is already the only separator, and
// a "\" is an ordinary character of a file name, so the text is kept as it is.
std::string config_path_text(std::filesystem::path const& path) {
    return platform_string_to_text(path);
}

// Pairs the function that puts a plugin on disk with the file name handed to set_plugin_list
// beside the deployed path. When deploy answers nothing, the row is skipped.
struct PluginRow {
    std::function<std::optional<std::filesystem::path>(AppEnv const&)> deploy;
    std::string_view file_name;
};

// Built on the first call and then shared. The order of the rows is the order in which the plugins
// are deployed and edited into the configuration.
std::vector<PluginRow> const& plugin_rows() {
    static std::vector<PluginRow> const rows = {
        {deploy_goal_plugin, "goal-plugin.server.js"},
        {deploy_browser_guard, "browser-guard.ts"},
        {[](AppEnv const& env) { return deploy_plugin_file(env, "history-plugin", "history-guard.ts"); },
         "history-guard.ts"},
        {[](AppEnv const& env) { return deploy_plugin_file(env, "manuals-plugin", "tool-manuals.ts"); },
         "tool-manuals.ts"},
        {[](AppEnv const& env) {
             return deploy_plugin_file(env, "conversations-plugin", "conversation-search.ts");
         },
         "conversation-search.ts"},
        {[](AppEnv const& env) { return deploy_plugin_file(env, "batch-plugin", "llm-batch.ts"); },
         "llm-batch.ts"},
        {[](AppEnv const& env) { return deploy_plugin_file(env, "data-reads-plugin", "data-reads.ts"); },
         "data-reads.ts"},
        {[](AppEnv const& env) { return deploy_plugin_file(env, "continue-plugin", "announce-continue.ts"); },
         "announce-continue.ts"},
        {[](AppEnv const& env) { return deploy_plugin_file(env, "artifacts-plugin", "present-artifact.ts"); },
         "present-artifact.ts"},
        {[](AppEnv const& env) {
             return deploy_plugin_file(env, "instructions-plugin", "withheld-instructions.ts");
         },
         "withheld-instructions.ts"},
    };
    return rows;
}

// The same four names are given to the server as its XDG homes by agent_server_environment, so a
// rename has to be made in both places. The first folder that fails ends the launch.
Result<void> create_profile_folders(std::filesystem::path const& runtime) {
    for (char const* name : {"xdg-config", "xdg-data", "xdg-cache", "xdg-state"})
        TRY(create_folders(runtime / name));
    return {};
}

void deploy_resources(AppEnv const& env) {
    deploy_skill_sets(env);
    deploy_resource_files(env, "tools");
    deploy_resource_files(env, "computer");
    deploy_profile_prompts(env);
}

// Memory is switched on unless the user's configuration already lists instructions; a file with
// comments still counts as listing them.
bool wants_memory_instruction(std::string_view text) {
    auto const root = parse_agent_config(text);
    return !root || !has_member(*root, "instructions");
}

// Works on the draft alone as far as the configuration goes: its file changes only when the caller
// saves. An early error return leaves the edits made so far in the draft.
Result<void> apply_managed_settings(AppEnv const& env, ConfigDraft& config) {
    config.apply([](std::string_view text) -> std::optional<std::string> {
        // An approval mode that can already be read from the text stays as it is; only a text
        // without one gets "approve".
        if (read_bash_approval(text))
            return std::nullopt;
        auto rebuilt = write_bash_permissions(text, "approve");
        // A failed rewrite and an unchanged text both answer none, so neither stops the launch nor
        // marks the draft as edited.
        if (!rebuilt || *rebuilt == text)
            return std::nullopt;
        return std::move(*rebuilt);
    });
    for (Editor const& top_up :
         std::initializer_list<Editor>{allow_temp_directories, ask_browser_tools, ask_paper_search_call,
                                       ask_computer_tool, ask_dangerous_bash})
        config.apply(top_up);

    bool browsers_to_close = false;
    config.apply([&](std::string_view text) {
        // Asked of the text before the migration, since the answer is about the old entry. The
        // flag outside stays false when the draft has no text, because apply then never calls this
        // editor.
        bool const needs_namespace = browser_entry_needs_namespace(text);
        auto migrated = migrate_browser_server(text);
        browsers_to_close = migrated && needs_namespace;
        return migrated;
    });
    if (browsers_to_close)
        close_agent_browsers();

    auto const executable = platform::executable_path();
    auto const agent_browser = platform::find_sibling_exe("agent-browser");
    // The entry needs both paths. With either one not found, no edit is made and the launch goes
    // on.
    if (executable && agent_browser) {
        config.apply([&](std::string_view text) {
            return set_browser_server(text, config_path_text(*executable), config_path_text(*agent_browser));
        });
    }

    auto const router_names = mcp_router_names();
    // Not knowing our own path is an error only when there are servers to route. Without names the
    // edit below still runs, with an empty router path and an empty list.
    if (!executable && !router_names.empty())
        return executable.error().with_prefix("could not locate the MCP router: ");
    std::string const router = executable ? config_path_text(*executable) : std::string();
    config.apply([&](std::string_view text) { return set_router_servers(text, router, router_names); });

    config.apply(set_compaction);

    std::string const memory = config_path_text(global_memory_path(env));
    // Has to stay ahead of set_app_instructions: once the text has an "instructions" member,
    // wants_memory_instruction answers false and memory would not be switched on.
    config.apply([&](std::string_view text) -> std::optional<std::string> {
        if (!wants_memory_instruction(text))
            return std::nullopt;
        return set_memory_instruction(text, memory, true);
    });

    auto const instructions = app_instructions_path(env);
    // Written before the configuration names it; a failed write returns here, so no new entry is
    // made for a file that is not there.
    TRY(write_file_atomic(instructions, app_instructions_text(runtime_dir(env))));
    config.apply(
        [&](std::string_view text) { return set_app_instructions(text, config_path_text(instructions)); });

    TRY(write_file_atomic(profile_config_dir(env) / "RESEARCH_PROMPT.md", research_prompt()));
    config.apply(set_agent_prompts);

    for (PluginRow const& plugin : plugin_rows()) {
        auto const deployed = plugin.deploy(env);
        // A plugin that was not deployed gets no edit at all, so whatever the configuration says
        // about it stays.
        if (!deployed)
            continue;
        config.apply([&](std::string_view text) {
            return set_plugin_list(text, config_path_text(*deployed), plugin.file_name);
        });
    }
    return {};
}

void apply_hosted_provider(AppEnv const& env, ConfigDraft& config,
                           std::optional<std::vector<HostedModel>> const& hosted_models) {
    // Must outlive the edit below, because token is only a view of the text it holds. Without a
    // device the provider is written with no token.
    auto const device = read_tamsu_device(env);
    std::optional<std::string_view> token;
    if (device)
        token = device->access_token;
    std::string const endpoint = hosted_endpoint_url();
    config.apply(
        [&](std::string_view text) { return write_hosted_provider(text, endpoint, token, hosted_models); });
}

} // namespace

std::vector<std::string> mcp_router_names() {
    auto const environment = platform::Environment::current();
    auto const wanted = environment.get("VYD_MCP_ROUTER");
    // A value that is not UTF-8 counts as unset and gives "*". An empty value gives no names,
    // because its single piece is empty.
    std::string const value = wanted && is_valid_utf8(*wanted) ? *wanted : std::string("*");
    std::vector<std::string> names;
    std::string_view rest = value;
    for (;;) {
        auto const comma = rest.find(',');
        // Without a further comma, substr takes the whole rest, so the last piece is handled
        // before the loop ends. "a, off,,b" is cut into "a", "off", "" and "b", which leaves the
        // names a and b.
        std::string_view const piece = trim_white_space(rest.substr(0, comma));
        if (!piece.empty() && piece != "off")
            names.emplace_back(piece);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    // Added whatever the list gave, even after "*" or "off", and without looking for a duplicate.
    if (environment.get("VYD_LITERATURE_ROUTER") == "1")
        names.emplace_back("paper-search");
    return names;
}

void close_agent_browsers() {
    auto const program = platform::find_sibling_exe("agent-browser");
    if (!program)
        return;
    platform::ProcessOptions options;
    options.program = *program;
    options.arguments = {"close", "--all"};
    options.stdin_mode = platform::Stdio::Inherit;
    options.stdout_mode = platform::Stdio::Inherit;
    options.stderr_mode = platform::Stdio::Inherit;
    (void)platform::spawn_detached(options);
}

Result<std::filesystem::path>
prepare_agent_profile(EnvState const& env, std::optional<std::vector<HostedModel>> const& hosted_models) {
    auto workspace = TRY(active_workspace_dir(*env));
    auto const runtime = TRY(ensure_runtime_dir(*env));
    TRY(create_profile_folders(runtime));
    deploy_resources(*env);

    // The settings screen may save at the same time: the launch's edits are one read-edit-write.
    std::lock_guard const lock(agent_config_lock());
    // Comes before the draft is built, which would otherwise start from a text that quarantine is
    // about to set aside. The outcome is ignored, so a failure here does not stop the launch.
    auto const profile = profile_config_dir(*env);
    (void)quarantine_config_file(*env, profile, "opencode.json");
    (void)quarantine_config_file(*env, profile, "opencode.jsonc");

    ConfigDraft config(opencode_config_path(*env));
    // Held instead of returned at once, so that the save below runs first. After a failure the
    // hosted provider is left out, and if the save fails too, its error is the one reported.
    auto const managed = apply_managed_settings(*env, config);
    if (managed)
        apply_hosted_provider(*env, config, hosted_models);
    // What was edited before a failure is kept, as when each edit was written at once.
    TRY(config.save());
    TRY(managed);
    return workspace;
}

Result<platform::ChildProcess>
launch_agent_runtime(EnvState const& env, std::uint16_t port, std::uint64_t generation,
                     std::optional<std::vector<HostedModel>> const& hosted_models, LaunchProxy const& proxy,
                     ProjectConfig project_config) {
    // The configuration is saved and its lock released by the time this returns, so the server
    // starts on the finished file and the lock is not held during the spawn. A failed preparation
    // starts no process.
    auto const workspace = TRY(prepare_agent_profile(env, hosted_models));
    return start_agent_server(env, port, generation, workspace, proxy, project_config);
}

} // namespace tamsu
