/*
 * Serves the commands for remote machines, ssh sessions, Modal, ports, processes and keep-awake.
 * Work that may wait goes through run_task, which moves it to a blocking thread and merges the
 * task's failure with the work's own result; the other bodies call their subsystem directly.
 * Arguments and states are read before the task starts, so the work holds its own copies. Many
 * bodies share a name with the subsystem function they call, and the argument types pick the right
 * one.
 */
#include "app/commands/compute_commands.h"

#include "app/compute/awake_hold.h"
#include "app/compute/ssh_sessions.h"
#include "core/compute/machine_probe.h"
#include "core/compute/machines_file.h"
#include "core/compute/modal_status.h"
#include "core/compute/slurm_jobs.h"
#include "core/compute/ssh_hosts.h"
#include "core/system_status/listening_ports.h"
#include "core/system_status/process_list.h"
#include "core/workspace/locations.h"

namespace tamsu {

namespace {

// Maps a success without a value to JSON null and passes an error on with its text unchanged.
Result<Json> null_on_success(Result<void> const& done) {
    if (!done)
        return done.error();
    return nullptr;
}

// Runs the command's waiting work on a blocking thread; a task that fails abnormally gives
// `task_failure` and the runtime's text.
Result<Json> run_task(Application& app, std::function<Result<Json>()> work,
                      std::string_view task_failure = "") {
    auto outcome = app.tasks().run_blocking<Result<Json>>(std::move(work));
    // Only a failure of the task gets the prefix. An error returned by the work is in the inner
    // result and leaves through the last line as it is.
    if (!outcome)
        return outcome.error().with_prefix(task_failure);
    return std::move(*outcome);
}

} // namespace

Result<Json> add_compute_machine(Application& app, CommandArgs const& args) {
    return null_on_success(
        tamsu::add_compute_machine(*env_state(app), args.text("host"), args.optional_text("label")));
}

Result<Json> awake_active(Application&, CommandArgs const& args) {
    return Json(tamsu::awake_active(args.state<AwakeState>("state")));
}

Result<Json> awake_hold(Application&, CommandArgs const& args) {
    return Json(TRY(hold_awake(args.state<AwakeState>("state"), args.flag("on"))));
}

Result<Json> compute_cancel(Application& app, CommandArgs const& args) {
    // The captures read the arguments now, on the calling thread, so the lambda keeps its own
    // strings and no reference to args.
    return run_task(app, [host = args.text("host"), job_id = args.text("jobId")]() -> Result<Json> {
        // TRY leaves only the lambda; its error becomes the inner result that run_task hands back.
        TRY(tamsu::compute_cancel(host, job_id));
        return nullptr;
    });
}

Result<Json> compute_jobs(Application& app, CommandArgs const& args) {
    return run_task(app, [host = args.text("host")]() -> Result<Json> {
        Json list = Json::array();
        for (ComputeJob const& job : TRY(tamsu::compute_jobs(host)))
            list.push_back(job_json(job));
        return list;
    });
}

Result<Json> compute_machines(Application& app, CommandArgs const&) {
    Json list = Json::array();
    // Runs on the calling thread; a failed read answers with the error and not with an empty list.
    for (Machine const& machine : TRY(read_machines_file(*env_state(app))))
        list.push_back(machine_json(machine));
    return list;
}

Result<Json> compute_probe(Application& app, CommandArgs const& args) {
    return run_task(app, [env = env_state(app), host = args.text("host")]() -> Result<Json> {
        return probe_json(TRY(tamsu::compute_probe(*env, host)));
    });
}

Result<Json> list_ssh_hosts(Application&, CommandArgs const&) {
    auto home = home_dir();
    if (!home)
        return Error("unknown path");
    Json hosts = Json::array();
    for (std::string const& host : TRY(list_ssh_config_hosts(*home)))
        hosts.push_back(host);
    return hosts;
}

Result<Json> listening_ports(Application& app, CommandArgs const&) {
    // The prefix covers a failed task only, so an error from list_listening_ports reaches the
    // caller without it.
    return run_task(
        app, []() -> Result<Json> { return listening_ports_json(TRY(list_listening_ports())); },
        "could not list ports: ");
}

Result<Json> modal_status(Application& app, CommandArgs const&) {
    // The work gives a plain ModalStatus and not a Result, so the one error possible here is that
    // of the task.
    return modal_status_json(
        TRY(app.tasks().run_blocking<ModalStatus>([] { return tamsu::modal_status(); })));
}

Result<Json> remove_compute_machine(Application& app, CommandArgs const& args) {
    return null_on_success(tamsu::remove_compute_machine(*env_state(app), args.text("host")));
}

Result<Json> ssh_answer(Application& app, CommandArgs const& args) {
    // SshState has no StateKind, so args.state cannot supply it and it comes from the registry
    // directly. decode_args therefore does not check that it is registered.
    return null_on_success(
        tamsu::ssh_answer(app, *app.states().get<SshState>(), args.text("host"), args.text("secret")));
}

Result<Json> ssh_connect(Application&, CommandArgs const& args) {
    return null_on_success(tamsu::ssh_connect(args.text("host")));
}

Result<Json> ssh_disconnect(Application& app, CommandArgs const& args) {
    tamsu::ssh_disconnect(app, *app.states().get<SshState>(), args.text("host"));
    // The call's outcome is not examined, so the answer is null in every case.
    return nullptr;
}

Result<Json> ssh_sessions(Application& app, CommandArgs const&) {
    return list_ssh_sessions(*app.states().get<SshState>());
}

Result<Json> ssh_sharing_supported(Application&, CommandArgs const&) {
    return Json(false);
}

Result<Json> system_resources(Application& app, CommandArgs const& args) {
    // Maps process ids to what started them: a terminal "t1" with process 4242 gives owners[4242]
    // = {"terminal", "t1"}. Kernels are entered second, so a kernel replaces a terminal listed
    // under the same id. The map is built before the task because both states come from args, and
    // the lambda takes a copy.
    OwnerMap owners;
    for (auto const& [id, pid] : terminal_process_ids(args.state<TerminalState>("terminals")))
        owners[pid] = {"terminal", id};
    for (auto const& [key, pid] : kernel_process_ids(args.state<KernelState>("kernels")))
        owners[pid] = {"kernel", key};
    return run_task(
        app,
        [owners]() -> Result<Json> { return system_resources_json(TRY(collect_system_resources(owners))); },
        "could not read the process list: ");
}

} // namespace tamsu
