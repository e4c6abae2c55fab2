#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// The agent's managed settings in its configuration file.
Result<Json> get_agent_models(Application& app, CommandArgs const& args);
Result<Json> get_agent_variants(Application& app, CommandArgs const& args);
Result<Json> set_agent_model(Application& app, CommandArgs const& args);
Result<Json> set_agent_variant(Application& app, CommandArgs const& args);
Result<Json> get_approval_mode(Application& app, CommandArgs const& args);
Result<Json> set_approval_mode(Application& app, CommandArgs const& args);
Result<Json> get_memory_enabled(Application& app, CommandArgs const& args);
Result<Json> set_memory_enabled(Application& app, CommandArgs const& args);
Result<Json> configure_opencode(Application& app, CommandArgs const& args);
Result<Json> remove_config_entry(Application& app, CommandArgs const& args);

// The global and project memory files.
Result<Json> read_memory(Application& app, CommandArgs const& args);
Result<Json> write_memory(Application& app, CommandArgs const& args);
Result<Json> append_memory(Application& app, CommandArgs const& args);

// The goal of an agent session, kept by the goal plugin.
Result<Json> goal_state(Application& app, CommandArgs const& args);
Result<Json> goal_update(Application& app, CommandArgs const& args);

// Skills of the profile, the user and the workspace.
Result<Json> read_skill_markdown(Application& app, CommandArgs const& args);
Result<Json> save_skill_markdown(Application& app, CommandArgs const& args);
Result<Json> install_skill_markdown(Application& app, CommandArgs const& args);
Result<Json> workspace_skill_names(Application& app, CommandArgs const& args);
Result<Json> adopt_workspace_skills(Application& app, CommandArgs const& args);

// The agent server's provider sign-ins.
Result<Json> provider_auth_exists(Application& app, CommandArgs const& args);
Result<Json> import_opencode_login(Application& app, CommandArgs const& args);

// The models an AI endpoint offers, and the public opencode model list.
Result<Json> probe_endpoint_models(Application& app, CommandArgs const& args);
Result<Json> zen_models(Application& app, CommandArgs const& args);

// Agent sessions exported to and imported from a mirror folder.
Result<Json> sync_check_dir(Application& app, CommandArgs const& args);
Result<Json> sync_list_mirror(Application& app, CommandArgs const& args);
Result<Json> sync_export_session(Application& app, CommandArgs const& args);
Result<Json> sync_import_session(Application& app, CommandArgs const& args);

} // namespace tamsu
