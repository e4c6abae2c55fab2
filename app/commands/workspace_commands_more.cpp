#include "app/commands/workspace_commands_more.h"

#include "app/preview_server.h"

namespace tamsu {

Result<Json> preview_url(Application& app, CommandArgs const& args) {
    auto const state = app.states().get<PreviewState>();
    return TRY(root_preview_url(app, *state, args.text("path"), args.optional_text("root")));
}

Result<Json> preview_detached_url(Application& app, CommandArgs const& args) {
    auto const state = app.states().get<PreviewState>();
    return TRY(detached_preview_url(app, *state, args.text("directory"), args.text("path")));
}

} // namespace tamsu
