/*
 * Puts the folder trust functions of the core within the page's reach and turns their results into
 * JSON. Consent is stored with the fingerprint the caller sends, then passed on to the agent
 * server. The two session queries tell the page which folder a session belongs to and whether
 * folder configuration is being withheld.
 */
#include "app/commands/folder_trust_commands.h"

#include "core/runtime/agent_server_process.h"
#include "core/runtime/runtime_lifecycle.h"
#include "core/runtime/stored_session_folder.h"
#include "core/workspace/folder_trust.h"

namespace tamsu {

namespace {

Json texts(std::vector<std::string> const& list) {
    Json array = Json::array();
    for (auto const& text : list)
        array.push_back(text);
    return array;
}

} // namespace

Result<Json> folder_agent_trust(Application& app, CommandArgs const& args) {
    // The argument types pick the core function of the same name; this is not a recursive call.
    auto const trust = folder_agent_trust(*env_state(app), std::filesystem::path(args.text("directory")));
    return Json{{"trusted", trust.trusted},
                {"programs", texts(trust.programs)},
                {"requests", texts(trust.requests)},
                {"approvals", texts(trust.approvals)},
                {"instructions", texts(trust.instructions)},
                {"agents", texts(trust.agents)},
                {"sharing", texts(trust.sharing)},
                {"unreadable", texts(trust.unreadable)},
                {"other", texts(trust.other)},
                {"readWhileUntrusted", texts(trust.read_while_untrusted)},
                {"fingerprint", trust.fingerprint}};
}

Result<Json> trust_folder(Application& app, CommandArgs const& args) {
    EnvState env = env_state(app);
    // Consent is stored before the server is told. If the second step fails, the command reports
    // an error although the first has already succeeded.
    TRY(trust_folder(*env, std::filesystem::path(args.text("directory")), args.text("fingerprint")));
    // A server that withholds the folder's configuration reads it from now on.
    TRY(follow_project_config_trust(env));
    return nullptr;
}

Result<Json> stored_session_folder(Application& app, CommandArgs const& args) {
    auto const stored = TRY(stored_session_folder(*env_state(app), args.text("sessionId")));
    if (!stored)
        return nullptr;
    return Json(stored->directory);
}

Result<Json> folder_config_withheld(Application& app, CommandArgs const&) {
    // The guard is held until the return, so both fields are read from one state of the record.
    auto const record = env_state(app)->agent_runtime.record.lock_or_abort();
    // Without a child process the answer is false, whatever the flag says.
    return Json(record->child.has_value() && !record->reads_project_config);
}

} // namespace tamsu
