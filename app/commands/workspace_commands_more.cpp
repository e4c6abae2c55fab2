/*
 * Serves further page requests on files: preview addresses, finding, revealing and opening paths,
 * exports, project import and shipped examples. Paths to reveal or open are first resolved against
 * a root scope, and the system is called only with the resolved result. Errors from the core pass
 * through unchanged, while those from the desktop get a prefix naming the step.
 */
#include "app/commands/workspace_commands_more.h"

#include "app/preview_server.h"
#include "core/runtime/process_helpers.h"
#include "core/workspace/export_file.h"
#include "core/workspace/printed_paths.h"
#include "core/workspace/project_import.h"
#include "core/workspace/root_scope.h"
#include "core/workspace/shipped_examples.h"
#include "tamsu/platform/opener.h"

namespace tamsu {

Result<Json> preview_url(Application& app, CommandArgs const& args) {
    // The local handle shares ownership of the preview state, so it stays alive for the whole call
    // below.
    auto const state = app.states().get<PreviewState>();
    return TRY(root_preview_url(app, *state, args.text("path"), args.optional_text("root")));
}

Result<Json> preview_detached_url(Application& app, CommandArgs const& args) {
    auto const state = app.states().get<PreviewState>();
    // `directory` takes the place of the root scope used by preview_url, for files outside the
    // current root.
    return TRY(detached_preview_url(app, *state, args.text("directory"), args.text("path")));
}

Result<Json> locate_local_path(Application& app, CommandArgs const& args) {
    // The scope is fixed to "home" and is not taken from the request; `cwd` is only passed along
    // to help place the path.
    auto const home = TRY(resolve_root_scope(*env_state(app), "home"));
    if (auto located = locate_path(home, args.text("path"), args.optional_text("cwd")))
        return to_json(*located);
    // A path that can't be located is a normal answer, null, and not an error.
    return nullptr;
}

Result<Json> write_export_file(Application&, CommandArgs const& args) {
    return TRY(export_conversation_file(args.text("directory"), args.text("name"), args.text("contents")));
}

Result<Json> reveal_path(Application& app, CommandArgs const& args) {
    auto const root = TRY(resolve_root_scope(*env_state(app), args.optional_text("root")));
    // Resolving comes before the desktop call, so a path refused for this root never reaches the
    // file manager.
    auto const target = TRY(resolve_in_root(root, args.text("path")));
    if (auto revealed = platform::reveal_in_file_manager(target); !revealed)
        return revealed.error().with_prefix("reveal failed: ");
    return nullptr;
}

Result<Json> open_path(Application& app, CommandArgs const& args) {
    auto const root = TRY(resolve_root_scope(*env_state(app), args.optional_text("root")));
    // Same two steps as in reveal_path; the difference is that the file itself is opened with its
    // default program.
    auto const target = TRY(resolve_in_root(root, args.text("path")));
    if (auto opened = platform::open_with_default_handler(target.string()); !opened)
        return opened.error().with_prefix("open failed: ");
    return nullptr;
}

Result<Json> import_project(Application& app, CommandArgs const& args) {
    // `mode` may be absent and is handed on that way, so its default is the core's choice.
    return to_json(TRY(import_project_core(*env_state(app), args.text("path"), args.optional_text("mode"))));
}

Result<Json> install_example(Application& app, CommandArgs const& args) {
    return TRY(install_example_folder(*env_state(app), args.text("name")));
}

Result<Json> probe_large_file(Application& app, CommandArgs const& args) {
    return TRY(run_large_file_probe(*env_state(app), args.text("path"), args.optional_text("root")));
}

} // namespace tamsu
