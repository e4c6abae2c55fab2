/*
 * Runs one JupyterLab server as a child process on the loopback and keeps track of it in
 * JupyterState. A start reads port and token from the server meta, ends a leftover process, spawns
 * the program and hands its pipes to a detached thread. That thread discards the output, waits for
 * the exit and clears the state if the server is still in the slot. A stop empties the slot first,
 * so the thread then changes nothing. Starts and re-roots exclude each other through start_lock,
 * while the server's own lock covers killing and reaping.
 */
#include "app/jupyter_server.h"

#include "core/jupyter/jupyter_env.h"
#include "core/kernels/jupyter_kernel_environment.h"
#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/support/unicode_text.h"
#include "core/support/unique_fd.h"
#include "core/workspace/locations.h"
#include "tamsu/platform/pipe_reading.h"
#include "tamsu/platform/process_table.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <thread>

namespace tamsu {

namespace {

constexpr std::chrono::milliseconds leftover_pause{400};

bool entry_exists(std::filesystem::path const& path) {
    std::error_code error;
    // Looks at the link itself, not its target, so a dangling link counts as present; a path that
    // cannot be examined counts as missing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::filesystem::path pid_file(AppEnv const& env) {
    return jupyter_env_dir(env) / "jupyter.pid";
}

// Reads the server's output to its end and throws it away, so that a full pipe never stops the
// server.
void drain(UniqueFd out, UniqueFd err) {
    (void)platform::read_pipes_until_closed(
        out.get(), err.get(), [] { return -1; }, [](int, std::string_view) {}, [](int) {});
}

// Follows one server to its end. When it ends by itself, the slot and the running flag are
// cleared, so that the next start starts it again; a server stopped or replaced in the meantime
// is no longer in the slot, and the state is then left as its stopper made it.
void follow_server(std::shared_ptr<JupyterState> state, std::shared_ptr<JupyterServerProcess> server,
                   UniqueFd out, UniqueFd err) {
    drain(std::move(out), std::move(err));
    while (true) {
        std::lock_guard const guard(server->lock);
        // Waits in slices of 100 ms, as one endless wait under the lock would keep stop_jupyter
        // from ever reaching its kill.
        if (server->child.has_exited() || server->child.wait_for(std::chrono::milliseconds(100)))
            break;
    }
    // A start in progress finishes first, so that a server that ended at once is cleared after
    // it has been put in the slot.
    std::lock_guard const start(state->start_lock);
    bool ended_in_slot = false;
    {
        std::lock_guard const child(state->child_lock);
        if (state->child == server) {
            state->child.reset();
            ended_in_slot = true;
        }
    }
    if (ended_in_slot) {
        std::lock_guard const running(state->running_lock);
        state->running = false;
    }
}

// A command line of interpreter, jupyter-lab path, "--no-browser" matches at its second entry; a
// process that names the path only as its third argument does not. An empty command line gives an
// empty range and no match.
bool is_our_server(std::vector<std::string> const& command_line, std::filesystem::path const& server) {
    std::string const program = server.string();
    // The server is a script: its interpreter comes first and the script second.
    return std::ranges::any_of(command_line.begin(),
                               command_line.begin() + std::min<std::size_t>(2, command_line.size()),
                               [&](std::string const& argument) { return argument == program; });
}

} // namespace

void clean_up_leftover_server(AppEnv const& env, std::chrono::milliseconds pause_after_kill) {
    auto const text = read_file(pid_file(env));
    if (!text)
        return;
    std::string_view const digits = trim_white_space(*text);
    // from_chars would take a minus sign, so anything but digits is refused first; "4242" with a
    // line break after it is trimmed and passes.
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
        return;
    pid_t pid = 0;
    auto const [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // A number too large for pid_t fails here, and so does 0, which the kill system call takes as
    // the caller's own process group.
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0)
        return;
    // The number may have passed to an unrelated process since the file was written, so the
    // command line decides.
    auto const command_line = platform::process_command_line(pid);
    if (!command_line || !is_our_server(*command_line, jupyter_env_tool(env, "jupyter-lab")))
        return;
    platform::kill_process_and_group(pid);
    // Gives the killed server time to let go of the port before the caller goes on.
    std::this_thread::sleep_for(pause_after_kill);
}

Json jupyter_status_of(AppEnv const& env, JupyterState& state) {
    Json status = Json::object();
    status["installed"] = entry_exists(jupyter_env_tool(env, "jupyter-lab"));
    {
        std::lock_guard const running(state.running_lock);
        status["running"] = state.running;
    }
    auto const meta = read_server_meta(env);
    status["url"] = meta ? Json("http://127.0.0.1:" + std::to_string(meta->port)) : Json(nullptr);
    status["token"] = meta ? Json(meta->token) : Json(nullptr);
    auto const mcp = jupyter_env_tool(env, "jupyter-mcp-server");
    status["mcp_command"] = entry_exists(mcp) ? Json(platform_string_to_text(mcp)) : Json(nullptr);
    return status;
}

// Program, server meta and workspace are checked before anything is touched, so these errors leave
// a leftover server alone. The slot and the running flag are set only after the spawn has
// succeeded.
Result<Json> start_jupyter_server(Application const& app, JupyterState& state) {
    EnvState env = env_state(app);
    std::filesystem::path const program = jupyter_env_tool(*env, "jupyter-lab");
    if (!entry_exists(program))
        return Error("Jupyter is not set up yet");
    auto const meta = read_server_meta(*env);
    if (!meta)
        return Error("Jupyter setup is incomplete (no server meta)");
    std::filesystem::path const root = TRY(active_workspace_dir(*env));
    // Has to come before the spawn, because the new server takes the same port from server.json.
    clean_up_leftover_server(*env, leftover_pause);

    platform::ProcessOptions options;
    options.program = program;
    options.arguments = {"--no-browser",
                         "--ip",
                         "127.0.0.1",
                         "--port",
                         std::to_string(meta->port),
                         "--ServerApp.root_dir=" + platform_string_to_text(root)};
    // On the command line the token would be readable by every local user; the server takes it
    // from its environment.
    options.environment = jupyter_kernel_environment(*env, platform::Environment::current(), root);
    options.environment->set("JUPYTER_TOKEN", meta->token);
    options.working_dir = root;
    // It writes notebooks and their checkpoints into the workspace.
    options.withheld_mode_bits = 022;
    options.stdout_mode = platform::Stdio::Pipe;
    options.stderr_mode = platform::Stdio::Pipe;
    auto spawned = platform::spawn_process(options);
    if (!spawned)
        return Error("failed to start jupyter: " + spawned.error().text());

    UniqueFd out = std::move(spawned->stdout_pipe());
    UniqueFd err = std::move(spawned->stderr_pipe());
    // Read now, since the process object is moved into the shared server next.
    pid_t const pid = spawned->pid();
    auto server = std::make_shared<JupyterServerProcess>(std::move(*spawned));
    // The detached thread can outlive this call, so it gets its own shared pointer to the state
    // and not the reference.
    std::thread(follow_server, app.states().get<JupyterState>(), server, std::move(out), std::move(err))
        .detach();
    (void)write_file_durably(pid_file(*env), std::to_string(pid));
    {
        std::lock_guard const child(state.child_lock);
        state.child = std::move(server);
    }
    {
        std::lock_guard const running(state.running_lock);
        state.running = true;
    }
    return jupyter_status_of(*env, state);
}

Result<Json> ensure_jupyter_started(Application const& app, JupyterState& state) {
    // Held over both the check and the start: of two callers at once, the second finds the flag
    // set and only reports the status.
    std::lock_guard const start(state.start_lock);
    bool running = false;
    {
        std::lock_guard const guard(state.running_lock);
        running = state.running;
    }
    if (running)
        return jupyter_status_of(*env_state(app), state);
    return start_jupyter_server(app, state);
}

void stop_jupyter(JupyterState& state) {
    std::shared_ptr<JupyterServerProcess> server;
    {
        std::lock_guard const child(state.child_lock);
        // The move leaves the slot empty, so follow_server no longer finds its server there and a
        // second stop has nothing to end.
        server = std::move(state.child);
    }
    if (server) {
        std::lock_guard const guard(server->lock);
        // Checked under the server's lock: once the child has been reaped, its pid may belong to
        // another process.
        if (!server->child.has_exited()) {
            server->child.kill_group();
            (void)server->child.wait();
        }
    }
    std::lock_guard const running(state.running_lock);
    state.running = false;
}

void reroot_jupyter(Application const& app) {
    std::shared_ptr<JupyterState> const state = app.states().get<JupyterState>();
    // Kept from the check to the end of the restart, so that no other start can slip in between.
    std::lock_guard const start(state->start_lock);
    {
        std::lock_guard const running(state->running_lock);
        if (!state->running)
            return;
    }
    stop_jupyter(*state);
    // Not through ensure_jupyter_started, which would lock start_lock a second time in this
    // thread. After a failure the running flag stays false, as the stop left it.
    if (auto started = start_jupyter_server(app, *state); !started)
        std::fprintf(stderr, "jupyter re-root failed: %s\n", started.error().text().c_str());
}

void schedule_jupyter_reroot(Application const& app) {
    // The task keeps a reference, so the application must outlive it; a task started with anything
    // but Run does nothing.
    app.tasks().spawn([&app](std::uint64_t, TaskStart start) {
        if (start == TaskStart::Run)
            reroot_jupyter(app);
    });
}

} // namespace tamsu
