#include "app/commands/workspace_commands.h"

#include "core/runtime/process_helpers.h"
#include "core/workspace/artifact_reader.h"
#include "core/workspace/locations.h"
#include "core/workspace/projects.h"
#include "core/workspace/root_scope.h"

namespace tamsu {

Result<Json> workspace_path(Application& app, CommandArgs const&) {
    return platform_string_to_text(TRY(active_workspace_dir(*env_state(app))));
}

Result<Json> workspace_base(Application& app, CommandArgs const&) {
    return platform_string_to_text(TRY(base_workspace_dir(*env_state(app))));
}

Result<Json> absolute_path(Application& app, CommandArgs const& args) {
    auto const root = TRY(resolve_root_scope(*env_state(app), args.optional_text("root")));
    return platform_string_to_text(TRY(resolve_in_root(root, args.text("path"))));
}

Result<Json> read_artifact(Application& app, CommandArgs const& args) {
    auto const root = TRY(resolve_root_scope(*env_state(app), args.optional_text("root")));
    return to_json(TRY(read_workspace_file(root, args.text("path"))));
}

Result<Json> read_detached_artifact(Application& app, CommandArgs const& args) {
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
    auto const state = args.flag("pinned") ? PinState::Pinned : PinState::Unpinned;
    TRY(pin_project_core(*env_state(app), args.text("id"), state));
    return nullptr;
}

} // namespace tamsu
