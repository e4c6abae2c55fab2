/*
 * Carries out the page's requests about workspaces, files and projects: a command takes the
 * environment from the application, settles which folder it works in, calls the core and converts
 * the result to JSON. TRY returns the first error at once, so a later step runs only when those
 * before it succeeded. File commands get their folder from a root scope, from the active workspace
 * or from a checked directory. set_workspace and new_dated_workspace change the active workspace
 * and share a fixed order: store the new folder, let follow_active_workspace catch up, then the
 * agent server.
 */
#include "app/commands/workspace_commands.h"

#include "core/runtime/debug_log.h"
#include "core/runtime/runtime_lifecycle.h"
#include "core/support/path_text.h"
#include "core/workspace/artifact_reader.h"
#include "core/workspace/file_writes.h"
#include "core/workspace/listing.h"
#include "core/workspace/locations.h"
#include "core/workspace/project_lifecycle.h"
#include "core/workspace/projects.h"
#include "core/workspace/root_scope.h"
#include "core/workspace/switching.h"
#include "tamsu/platform/opener.h"

namespace tamsu {

Result<Json> workspace_path(Application& app, CommandArgs const&) {
    return platform_string_to_text(TRY(active_workspace_dir(*env_state(app))));
}

Result<Json> workspace_base(Application& app, CommandArgs const&) {
    return platform_string_to_text(TRY(base_workspace_dir(*env_state(app))));
}

// The root is settled first and the path is then resolved against it; a path that resolve_in_root
// refuses comes back as an error, not as text.
Result<Json> absolute_path(Application& app, CommandArgs const& args) {
    auto const root = TRY(resolve_root_scope(*env_state(app), args.optional_text("root")));
    return platform_string_to_text(TRY(resolve_in_root(root, args.text("path"))));
}

Result<Json> read_artifact(Application& app, CommandArgs const& args) {
    auto const root = TRY(resolve_root_scope(*env_state(app), args.optional_text("root")));
    return to_json(TRY(read_workspace_file(root, args.text("path"))));
}

Result<Json> read_detached_artifact(Application& app, CommandArgs const& args) {
    // The folder comes from the request and not from a root scope, so it has to pass the
    // known-workspace check before it serves as a root. Without this step the page could name any
    // folder to read from.
    auto const folder = TRY(check_known_workspace(*env_state(app), args.text("directory")));
    return to_json(TRY(read_workspace_file(folder, args.text("path"))));
}

Result<Json> list_projects(Application& app, CommandArgs const&) {
    Json entries = Json::array();
    for (auto const& entry : TRY(list_projects_core(*env_state(app))))
        entries.push_back(to_json(entry));
    return entries;
}

Result<Json> rename_project(Application& app, CommandArgs const& args) {
    TRY(rename_project_core(*env_state(app), args.text("id"), args.text("name")));
    return nullptr;
}

Result<Json> set_project_pinned(Application& app, CommandArgs const& args) {
    // The page's boolean becomes a named state here, so the core call does not take a bare true or
    // false.
    auto const state = args.flag("pinned") ? PinState::Pinned : PinState::Unpinned;
    TRY(pin_project_core(*env_state(app), args.text("id"), state));
    return nullptr;
}

namespace {

// Hands the folder to the default handler, which for a directory is normally the file manager. The
// prefix tells the page which step failed.
Result<void> open_in_file_manager(std::filesystem::path const& folder) {
    if (auto opened = platform::open_with_default_handler(platform_string_to_text(folder)); !opened)
        return opened.error().with_prefix("open failed: ");
    return {};
}

// Works for any entry type that has a to_json overload; an empty list gives [] and not null.
template <typename Entry> Json to_json_array(std::vector<Entry> const& entries) {
    Json array = Json::array();
    // The JSON type has no reserve of its own, so the underlying array is reached to make room
    // once for all entries.
    array.get_ref<Json::array_t&>().reserve(entries.size());
    for (auto const& entry : entries)
        array.push_back(to_json(entry));
    return array;
}

// A running agent server must not read the configuration of a folder that has not been trusted:
// it is replaced before the front end asks it about the new workspace. A server that failed to
// come back is started again by the front end's connection, as after any failure.
void follow_agent_trust(EnvState const& env) {
    // A failure is only logged: by now the new workspace is stored, and an error would tell the
    // page that the switch had not happened.
    if (auto followed = follow_project_config_trust(env); !followed)
        append_runtime_log(*env, "agent server not replaced for the workspace: " + followed.error().text());
}

// "fail" for the folder of a conversation, which must not come back empty once it is gone.
Result<MissingFolder> missing_folder(std::optional<std::string> const& if_missing) {
    // An absent argument means the same as "create", so callers that don't send it get a folder
    // made when it is missing.
    if (!if_missing || *if_missing == "create")
        return MissingFolder::Create;
    if (*if_missing == "fail")
        return MissingFolder::Fail;
    // An unknown word is an error and not a silent "create": "Fail" with a capital letter ends
    // here.
    return Error("ifMissing must be \"create\" or \"fail\"");
}

} // namespace

Result<Json> set_workspace(Application& app, CommandArgs const& args) {
    // Read before anything is changed, so a bad `ifMissing` leaves the active workspace as it was.
    auto const missing = TRY(missing_folder(args.optional_text("ifMissing")));
    auto const env = env_state(app);
    auto stored = TRY(set_active_workspace(*env, args.text("path"), missing));
    // Must come after the new folder is stored, since it is given only the environment and no
    // path. The same holds for the agent server step below.
    follow_active_workspace(*env);
    follow_agent_trust(env);
    return stored;
}

Result<Json> set_workspace_base(Application& app, CommandArgs const& args) {
    return TRY(set_base_workspace(*env_state(app), args.text("path")));
}

Result<Json> new_dated_workspace(Application& app, CommandArgs const& args) {
    auto const env = env_state(app);
    // If the folder can't be created the command ends here, and neither the active workspace's
    // followers nor the agent server are touched.
    auto stored = TRY(create_dated_workspace(*env, args.text("name")));
    follow_active_workspace(*env);
    follow_agent_trust(env);
    return stored;
}

Result<Json> mark_session(Application& app, CommandArgs const& args) {
    TRY(record_session_marker(*env_state(app), args.text("sessionId")));
    return nullptr;
}

Result<Json> open_workspace_base(Application& app, CommandArgs const&) {
    // The base folder is looked up for each request, so a base changed by set_workspace_base is
    // the one opened.
    auto const base = TRY(base_workspace_dir(*env_state(app)));
    TRY(open_in_file_manager(base));
    return nullptr;
}

Result<Json> list_dir(Application& app, CommandArgs const& args) {
    // `root` is optional and the scope resolver decides what its absence means; `rel` is then
    // taken within that root.
    auto const root = TRY(resolve_root_scope(*env_state(app), args.optional_text("root")));
    return to_json_array(TRY(list_workspace_dir(root, args.text("rel"))));
}

// Searches the active workspace only, with no `root` argument. No active workspace is an error,
// while a file that isn't found is answered with null, so the page can tell the two apart.
Result<Json> resolve_artifact(Application& app, CommandArgs const& args) {
    auto const workspace = TRY(active_workspace_dir(*env_state(app)));
    if (auto found = find_workspace_file(workspace, args.text("path")))
        return *found;
    return nullptr;
}

Result<Json> list_notebooks(Application& app, CommandArgs const& args) {
    return to_json_array(TRY(list_notebook_files(*env_state(app), args.optional_text("root"))));
}

Result<Json> write_workspace_file(Application& app, CommandArgs const& args) {
    // The root goes along unresolved: unlike the read commands, this one leaves the scope to the
    // core function.
    TRY(write_relative_file(*env_state(app), args.text("path"), args.text("content"),
                            args.optional_text("root")));
    return nullptr;
}

Result<Json> add_text_to_workspace(Application& app, CommandArgs const& args) {
    return TRY(write_named_text_file(*env_state(app), args.text("filename"), args.text("content")));
}

Result<Json> add_binary_to_workspace(Application& app, CommandArgs const& args) {
    return TRY(write_named_binary_file(*env_state(app), args.text("filename"), args.text("base64")));
}

Result<Json> add_paths_to_workspace(Application& app, CommandArgs const& args) {
    // The answer is an array with one object for each entry the core reports.
    return to_json_array(TRY(copy_paths_into_workspace(*env_state(app), args.texts("paths"))));
}

Result<Json> discard_workspace_file(Application& app, CommandArgs const& args) {
    TRY(delete_workspace_file(*env_state(app), args.text("name")));
    return nullptr;
}

Result<Json> create_project(Application& app, CommandArgs const& args) {
    return to_json(TRY(create_project_core(*env_state(app), args.text("name"))));
}

Result<Json> delete_project(Application& app, CommandArgs const& args) {
    TRY(delete_project_core(*env_state(app), args.text("id")));
    return nullptr;
}

Result<Json> open_project_folder(Application& app, CommandArgs const& args) {
    // The page sends an id and not a path; the core turns it into the folder, and an id it refuses
    // opens nothing.
    auto const folder = TRY(project_folder_to_open(*env_state(app), args.text("id")));
    TRY(open_in_file_manager(folder));
    return nullptr;
}

} // namespace tamsu
