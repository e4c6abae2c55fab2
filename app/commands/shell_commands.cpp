/*
 * Answers small page requests with one call each into logging, the system opener, web images,
 * shipped resources or the PATH lookup, and shapes the result as JSON. The address and script
 * commands go through two helpers that the header also offers to other callers, so the scheme
 * check and the script's location are each kept in one place.
 */
#include "app/commands/shell_commands.h"

#include "core/environment/runtime_paths.h"
#include "core/runtime/debug_log.h"
#include "core/support/path_text.h"
#include "core/web_images/web_image_answer.h"
#include "core/workspace/command_lookup.h"
#include "tamsu/platform/opener.h"

namespace tamsu {

Result<Json> log_debug(Application& app, CommandArgs const& args) {
    append_runtime_log(*env_state(app), args.text("message"));
    return nullptr;
}

Result<void> open_external_url(std::string const& url) {
    if (!url.starts_with("https://") && !url.starts_with("http://"))
        return Error("only http(s) URLs can be opened");
    if (auto opened = platform::open_with_default_handler(url); !opened)
        return opened.error().with_prefix("open failed: ");
    return {};
}

Result<Json> open_url(Application&, CommandArgs const& args) {
    TRY(open_external_url(args.text("url")));
    return nullptr;
}

Result<Json> fetch_web_image(Application&, CommandArgs const& args) {
    return web_image_answer(args.text("url"));
}

std::optional<std::filesystem::path> acp_server_script_path(AppEnv const& env) {
    return resource_path_if_exists(env, "acp-server/acp-server.mjs");
}

// A missing script is answered with null, not with an error.
Result<Json> acp_server_script(Application& app, CommandArgs const&) {
    if (auto script = acp_server_script_path(*env_state(app)))
        return platform_string_to_text(*script);
    return nullptr;
}

Result<Json> detect_commands(Application&, CommandArgs const& args) {
    // Starts as an array so that no match gives [] and not null.
    Json found = Json::array();
    for (std::string const& name : find_on_path(args.texts("commands")))
        found.push_back(name);
    return found;
}

} // namespace tamsu
