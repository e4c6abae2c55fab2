#include "app/commands/folder_trust_commands.h"

#include "core/runtime/agent_server_process.h"
#include "core/runtime/runtime_lifecycle.h"
#include "core/workspace/folder_trust.h"

namespace tamsu {

Result<Json> folder_agent_trust(Application& app, CommandArgs const& args) {
    auto const trust = folder_agent_trust(*env_state(app), std::filesystem::path(args.text("directory")));
    Json programs = Json::array();
    for (auto const& program : trust.programs)
        programs.push_back(program);
    return Json{{"trusted", trust.trusted}, {"programs", std::move(programs)}};
}

Result<Json> trust_folder(Application& app, CommandArgs const& args) {
    EnvState env = env_state(app);
    ProjectConfig const before = project_config_for(*env);
    TRY(trust_folder(*env, std::filesystem::path(args.text("directory"))));
    // A server that withholds the folder's configuration reads it from now on.
    TRY(follow_project_config_trust(env, before));
    return nullptr;
}

} // namespace tamsu
