/*
 * Declares command bodies with the signature of CommandBody, so that a CommandSpec row can point
 * to them. Some read states such as AwakeState from their arguments, which works only if the row
 * declares them under the same key and kind.
 */
#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// Remote machines, ssh sign-in sessions, Modal, and the status bar's process, port and
// keep-awake views.
Result<Json> add_compute_machine(Application& app, CommandArgs const& args);
Result<Json> awake_active(Application& app, CommandArgs const& args);
Result<Json> awake_hold(Application& app, CommandArgs const& args);
Result<Json> compute_cancel(Application& app, CommandArgs const& args);
Result<Json> compute_jobs(Application& app, CommandArgs const& args);
// Lists the machines recorded in the machines file, without contacting them.
Result<Json> compute_machines(Application& app, CommandArgs const& args);
Result<Json> compute_probe(Application& app, CommandArgs const& args);
Result<Json> list_ssh_hosts(Application& app, CommandArgs const& args);
Result<Json> listening_ports(Application& app, CommandArgs const& args);
Result<Json> modal_status(Application& app, CommandArgs const& args);
Result<Json> remove_compute_machine(Application& app, CommandArgs const& args);
Result<Json> ssh_answer(Application& app, CommandArgs const& args);
Result<Json> ssh_connect(Application& app, CommandArgs const& args);
Result<Json> ssh_disconnect(Application& app, CommandArgs const& args);
Result<Json> ssh_sessions(Application& app, CommandArgs const& args);
// Answers a constant false, whatever the arguments or the state of the sessions.
Result<Json> ssh_sharing_supported(Application& app, CommandArgs const& args);
Result<Json> system_resources(Application& app, CommandArgs const& args);

} // namespace tamsu
