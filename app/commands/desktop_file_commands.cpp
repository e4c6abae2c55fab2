/*
 * Carries out the page's requests on the desktop and on files: each command reads its arguments,
 * settles the path or folder concerned and hands the work to a workspace, preview or platform
 * function. A step that fails inside TRY ends the command with that step's error, so later steps
 * run only on a resolved path. Reveal and open confine their path to a root scope first. The
 * dialog commands fetch the picker, take a dismissed dialog as an ordinary answer, and turn what
 * was picked into plain paths before using it.
 */
#include "app/commands/desktop_file_commands.h"

#include "app/preview_server.h"
#include "core/kernels/large_file_probe.h"
#include "core/support/files.h"
#include "core/support/percent_encoding.h"
#include "core/support/safe_files.h"
#include "core/workspace/export_file.h"
#include "core/workspace/file_writes.h"
#include "core/workspace/locations.h"
#include "core/workspace/printed_paths.h"
#include "core/workspace/project_import.h"
#include "core/workspace/root_scope.h"
#include "core/workspace/shipped_examples.h"
#include "tamsu/platform/dialogs.h"
#include "tamsu/platform/opener.h"

namespace tamsu {

namespace {

// The dialogs of the window; none without one, as in a headless run.
Result<std::shared_ptr<platform::FilePicker>> file_picker(Application const& app) {
    // Checked before the state is fetched, so that a headless run gets an error it can show.
    if (!app.states().has<platform::FilePicker>())
        return Error("file dialogs need the desktop window");
    return app.states().get<platform::FilePicker>();
}

// A dialog answers with paths, or with file addresses for what it could not name by a path.
Result<std::string> dialog_item_path(std::string const& item) {
    // A plain path is returned undecoded, so a file really named "a%20b" keeps its name.
    if (item.starts_with('/'))
        return item;
    for (std::string_view const prefix : {"file://localhost/", "file:///"}) {
        if (item.starts_with(prefix))
            return "/" + percent_decode(std::string_view(item).substr(prefix.size()));
    }
    return Error("URL is not a valid path");
}

} // namespace

Result<Json> preview_url(Application& app, CommandArgs const& args) {
    return TRY(root_preview_url(app, args.state<PreviewState>("state"), args.text("path"),
                                args.optional_text("root")));
}

Result<Json> preview_detached_url(Application& app, CommandArgs const& args) {
    return TRY(detached_preview_url(app, args.state<PreviewState>("state"), args.text("directory"),
                                    args.text("path")));
}

Result<Json> locate_local_path(Application& app, CommandArgs const& args) {
    // The scope is fixed to "home" here; the caller supplies only the path and, if it has one, a
    // working directory.
    auto const home = TRY(resolve_root_scope(*env_state(app), "home"));
    // A path that cannot be located is answered with null, not with an error.
    if (auto located = locate_path(home, args.text("path"), args.optional_text("cwd")))
        return to_json(*located);
    return nullptr;
}

Result<Json> write_export_file(Application&, CommandArgs const& args) {
    return TRY(export_conversation_file(args.text("directory"), args.text("name"), args.text("contents")));
}

Result<Json> reveal_path(Application& app, CommandArgs const& args) {
    auto const root = TRY(resolve_root_scope(*env_state(app), args.optional_text("root")));
    // The target is resolved against the root before the platform sees it; a path that fails to
    // resolve never reaches the file manager.
    auto const target = TRY(resolve_in_root(root, args.text("path")));
    if (auto revealed = platform::reveal_in_file_manager(target); !revealed)
        return revealed.error().with_prefix("reveal failed: ");
    return nullptr;
}

Result<Json> open_path(Application& app, CommandArgs const& args) {
    auto const root = TRY(resolve_root_scope(*env_state(app), args.optional_text("root")));
    // Same order as in reveal_path: resolve within the root first, then open.
    auto const target = TRY(resolve_in_root(root, args.text("path")));
    if (auto opened = platform::open_with_default_handler(target.string()); !opened)
        return opened.error().with_prefix("open failed: ");
    return nullptr;
}

Result<Json> import_project(Application& app, CommandArgs const& args) {
    return to_json(TRY(import_project_core(*env_state(app), args.text("path"), args.optional_text("mode"))));
}

Result<Json> install_example(Application& app, CommandArgs const& args) {
    return TRY(install_example_folder(*env_state(app), args.text("name")));
}

Result<Json> probe_large_file(Application& app, CommandArgs const& args) {
    return TRY(run_large_file_probe(*env_state(app), args.text("path"), args.optional_text("root")));
}

Result<Json> pick_folder(Application& app, CommandArgs const&) {
    auto const picker = TRY(file_picker(app));
    auto const chosen = picker->pick_folder();
    // Null tells the page that the dialog was closed without a choice, which differs from the
    // error of a missing window.
    if (!chosen)
        return nullptr;
    return TRY(dialog_item_path(*chosen));
}

Result<Json> add_files_to_workspace(Application& app, CommandArgs const&) {
    auto const picker = TRY(file_picker(app));
    auto const chosen = picker->pick_files();
    // No choice gives an empty array, so the page handles one shape of answer.
    if (!chosen)
        return Json::array();
    auto const env = env_state(app);
    // Looked up after the dialog has closed, so the files go to the workspace active at that
    // moment, not the one active when the dialog opened.
    auto const workspace = TRY(active_workspace_dir(*env));
    std::vector<std::string> paths;
    // All items are converted before the first file is added: one unusable address among three
    // ends the command with nothing added.
    for (std::string const& item : *chosen)
        paths.push_back(TRY(dialog_item_path(item)));
    Json entries = Json::array();
    for (auto const& entry : TRY(add_picked_files(env->workspace_hooks, workspace, paths)))
        entries.push_back(to_json(entry));
    return entries;
}

Result<Json> save_text_file(Application& app, CommandArgs const& args) {
    auto const picker = TRY(file_picker(app));
    auto const chosen = picker->save_file(args.text("filename"));
    if (!chosen)
        return nullptr;
    auto const path = TRY(dialog_item_path(*chosen));
    // A link at the chosen path is replaced rather than written through, and a failed write
    // leaves the old file whole.
    if (auto written = replace_writable_file(path, args.text("content")); !written)
        return written.error().with_prefix("write failed: ");
    // The page gets the path chosen in the dialog, which may differ from the suggested file name.
    return path;
}

} // namespace tamsu
