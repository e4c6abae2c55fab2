/*
 * Connects the page's commands for agent settings, memory, goals, skills, providers and session
 * mirrors to the core functions that do the work. Each handler reads its arguments by name, calls
 * the core with the environment where it needs one, and turns the outcome into JSON. TRY returns a
 * core error to the page at once, and commands with nothing to report answer null. The two model
 * lookups run as blocking tasks on the application's runtime.
 */
#include "app/commands/agent_config_commands.h"

#include "core/agent_files/agent_settings.h"
#include "core/agent_files/goals_file.h"
#include "core/agent_files/provider_credentials.h"
#include "core/agent_files/session_sync.h"
#include "core/agent_files/skills.h"
#include "core/config/model_probe.h"
#include "core/runtime/memory_files.h"

namespace tamsu {

namespace {

// The view points into `text`, so the string must stay alive while the view is used; callers keep
// it in a named local for that reason. An absent text stays absent, whereas "" becomes an empty
// view, so the core can tell the two apart.
std::optional<std::string_view> view_of(std::optional<std::string> const& text) {
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

} // namespace

// Models and variants go through the same core functions and differ only in the member name,
// "model" or "variant"; the reader and the writer of a pair must use the same one.
Result<Json> get_agent_models(Application& app, CommandArgs const&) {
    return read_agent_members(*env_state(app), "model");
}

Result<Json> get_agent_variants(Application& app, CommandArgs const&) {
    return read_agent_members(*env_state(app), "variant");
}

Result<Json> set_agent_model(Application& app, CommandArgs const& args) {
    TRY(write_agent_member(env_state(app), args.text("agent"), "model", args.text("model")));
    return nullptr;
}

Result<Json> set_agent_variant(Application& app, CommandArgs const& args) {
    TRY(write_agent_member(env_state(app), args.text("agent"), "variant", args.text("variant")));
    return nullptr;
}

Result<Json> get_approval_mode(Application& app, CommandArgs const&) {
    return read_approval_mode(*env_state(app));
}

Result<Json> set_approval_mode(Application& app, CommandArgs const& args) {
    // The page gets the value the write returns, unlike the setters that answer null.
    return TRY(write_approval_mode(env_state(app), args.text("mode")));
}

Result<Json> get_memory_enabled(Application& app, CommandArgs const&) {
    return memory_enabled(*env_state(app));
}

Result<Json> set_memory_enabled(Application& app, CommandArgs const& args) {
    TRY(write_memory_enabled(env_state(app), args.flag("enabled")));
    return nullptr;
}

Result<Json> configure_opencode(Application& app, CommandArgs const& args) {
    // Optional, and held here until the call is over because the core receives only a view of it.
    auto const base_url = args.optional_text("baseUrl");
    return TRY(configure_provider(env_state(app), args.text("provider"), args.text("apiKey"),
                                  args.text("model"), view_of(base_url)));
}

// Both the section and the key come from the page and are passed on as given; what may be removed
// is for remove_config_key to decide.
Result<Json> remove_config_entry(Application& app, CommandArgs const& args) {
    TRY(remove_config_key(env_state(app), args.text("section"), args.text("key")));
    return nullptr;
}

Result<Json> read_memory(Application& app, CommandArgs const& args) {
    // The scope is required but the directory may be missing, in which case the core gets an empty
    // optional and not an empty path.
    auto const directory = args.optional_text("directory");
    return TRY(read_memory_file(*env_state(app), args.text("scope"), view_of(directory)));
}

Result<Json> write_memory(Application& app, CommandArgs const& args) {
    auto const directory = args.optional_text("directory");
    // Writing and appending take the same arguments in the same order, so a change to how the
    // scope or directory is passed belongs in both handlers.
    TRY(write_memory_file(*env_state(app), args.text("scope"), view_of(directory), args.text("text")));
    return nullptr;
}

Result<Json> append_memory(Application& app, CommandArgs const& args) {
    auto const directory = args.optional_text("directory");
    TRY(append_memory_file(*env_state(app), args.text("scope"), view_of(directory), args.text("text")));
    return nullptr;
}

Result<Json> goal_state(Application& app, CommandArgs const& args) {
    return goal_state_of(*env_state(app), args.text("sessionId"));
}

Result<Json> goal_update(Application& app, CommandArgs const& args) {
    return update_goal(*env_state(app), args.text("sessionId"), args.text("action"));
}

Result<Json> read_skill_markdown(Application& app, CommandArgs const& args) {
    return read_skill_file(*env_state(app), args.text("location"));
}

Result<Json> save_skill_markdown(Application& app, CommandArgs const& args) {
    // Saving takes the location from the page, while installing, below, passes the text alone and
    // answers with what the core returns.
    TRY(save_skill_file(env_state(app), args.text("location"), args.text("content")));
    return nullptr;
}

Result<Json> install_skill_markdown(Application& app, CommandArgs const& args) {
    return TRY(install_user_skill(env_state(app), args.text("text")));
}

Result<Json> workspace_skill_names(Application& app, CommandArgs const&) {
    return TRY(list_workspace_skill_names(*env_state(app)));
}

Result<Json> adopt_workspace_skills(Application& app, CommandArgs const& args) {
    // The page sends the list of names it knows, and the core's answer goes back to it unchanged.
    return TRY(adopt_workspace_skill_folders(env_state(app), args.texts("known")));
}

Result<Json> provider_auth_exists(Application& app, CommandArgs const& args) {
    return provider_auth_present(*env_state(app), args.text("providerId"));
}

Result<Json> import_opencode_login(Application& app, CommandArgs const&) {
    return TRY(import_user_opencode_auth(env_state(app)));
}

Result<Json> probe_endpoint_models(Application& app, CommandArgs const& args) {
    // The arguments are read on this thread and captured as whole strings. The view of the key
    // made inside the task points into that capture, which lives as long as the task's function
    // does.
    auto outcome = app.tasks().run_blocking<Result<Json>>([base_url = args.text("baseUrl"),
                                                           api_key = args.optional_text("apiKey"),
                                                           kind = args.text("kind")]() -> Result<Json> {
        // Starts as an array so that an endpoint with no models answers [] and not null.
        Json models = Json::array();
        for (ProbedModel const& model : TRY(probe_models(base_url, view_of(api_key), kind)))
            models.push_back(to_json(model));
        return models;
    });
    // This is a failure of the task itself. A failed probe is an error inside the outcome and is
    // returned below without the prefix.
    if (!outcome)
        return outcome.error().with_prefix("model probe task failed: ");
    return std::move(*outcome);
}

Result<Json> zen_models(Application& app, CommandArgs const&) {
    auto outcome =
        app.tasks().run_blocking<Result<Json>>([]() -> Result<Json> { return TRY(fetch_zen_models()); });
    // The same two layers as in the probe above: only a failure of the task gets the prefix.
    if (!outcome)
        return outcome.error().with_prefix("zen model list task failed: ");
    return std::move(*outcome);
}

Result<Json> sync_check_dir(Application&, CommandArgs const& args) {
    // Answers null when the check passes; the reason for a refusal reaches the page as the
    // command's error.
    TRY(check_mirror_writable(args.text("dir")));
    return nullptr;
}

Result<Json> sync_list_mirror(Application&, CommandArgs const& args) {
    // An empty mirror answers [], as in the model probe.
    Json entries = Json::array();
    for (MirrorEntry const& entry : TRY(list_mirror_sessions(args.text("dir"))))
        entries.push_back(to_json(entry));
    return entries;
}

Result<Json> sync_export_session(Application& app, CommandArgs const& args) {
    // Decided first, so previousHash is not read at all for an export as a new session.
    if (args.flag("asNew"))
        return to_json(TRY(export_session_as_new(*env_state(app), args.text("sessionId"), args.text("dir"))));
    // Without a hash the core gets an empty optional, which it can tell from a hash that is an
    // empty text.
    auto const previous = args.optional_text("previousHash");
    return to_json(
        TRY(export_session(*env_state(app), args.text("sessionId"), args.text("dir"), view_of(previous))));
}

Result<Json> sync_import_session(Application& app, CommandArgs const& args) {
    // The flag is handed to the core, which alone deals with a session that is already there.
    TRY(import_session(*env_state(app), args.text("dir"), args.text("sessionId"), args.flag("replace")));
    return nullptr;
}

} // namespace tamsu
