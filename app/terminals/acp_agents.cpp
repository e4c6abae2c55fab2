/*
 * Runs agent programs as child processes and carries lines between them and the application.
 * acp_start spawns the program, starts threads that read its output and its errors, enters it in
 * the shared map of agents and then starts a watcher. Output lines leave as acp:line events, and
 * acp_send writes lines the other way. The watcher polls for the exit and sends acp:exit with the
 * end of the error text. The map is used under the state's lock, and an entry taken out of it
 * makes its watcher end silently.
 */
#include "app/terminals/acp_agents.h"

#include "app/application.h"
#include "core/json_rpc/json_lines.h"
#include "core/runtime/debug_log.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "core/workspace/command_lookup.h"
#include "core/workspace/folder_trust.h"
#include "core/workspace/locations.h"
#include "tamsu/platform/program_lookup.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace tamsu {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view claude_adapter = "@zed-industries/claude-code-acp";

// The most recent lines of an agent's standard error.
struct StderrTail {
    std::mutex lock;
    std::string text;
};

bool names_claude_adapter(std::string_view word) {
    return word == claude_adapter || word.starts_with(std::string(claude_adapter) + "@");
}

// Looks along the augmented path first, then beside the running executable, and last along this
// process's own PATH. A command with a slash is taken as a path without a search, so a wrong one
// shows up when it is spawned.
Result<fs::path> find_agent_program(std::string const& command, std::string const& augmented_path) {
    if (command.find('/') != std::string::npos)
        return fs::path(command);
    if (auto found = probe_with_extensions(command, augmented_path))
        return *found;
    if (auto own = platform::find_sibling_exe(command))
        return *own;
    char const* own_path = std::getenv("PATH");
    if (auto found = probe_with_extensions(command, own_path ? std::optional<std::string_view>(own_path)
                                                             : std::nullopt))
        return *found;
    return Error("program not found");
}

std::string status_text(platform::ExitStatus const& status) {
    if (status.code)
        return "code " + std::to_string(*status.code);
    if (status.signal)
        return "signal " + std::to_string(*status.signal);
    return "an unknown status";
}

// The longest line of an agent's standard output (room for inline images), and of its errors.
constexpr std::size_t output_line_limit = 32u << 20;
constexpr std::size_t error_line_limit = 64u << 10;

// Waits for the reader's next step. None once `stop` is readable: a program the agent started may
// hold the stream open long after the agent has gone.
std::optional<StreamLine> next_line(BoundedLineReader& reader, int stop) {
    // Lines the reader already holds are handed out before `stop` is looked at, since polling
    // happens once it answers Waiting. The array is built afresh on each pass, so after an
    // interrupted poll both revents are zero and the loop tries again.
    while (true) {
        StreamLine line = reader.next();
        if (line.kind != StreamLine::Kind::Waiting)
            return line;
        pollfd watched[2] = {{reader.fd(), POLLIN, 0}, {stop, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0 && errno != EINTR)
            return std::nullopt;
        if (watched[1].revents != 0)
            return std::nullopt;
    }
}

// Without O_NONBLOCK a read with no data would block inside the reader, and the thread would not
// get to the poll that notices `stop`.
BoundedLineReader nonblocking_reader(UniqueFd fd, std::size_t limit, NonUtf8Line non_utf8) {
    (void)::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
    return BoundedLineReader(std::move(fd), 64 * 1024, limit, non_utf8);
}

void pump_stdout(Application const& app, std::string const& agent_id, pid_t pid, UniqueFd output, int stop) {
    BoundedLineReader reader = nonblocking_reader(std::move(output), output_line_limit, NonUtf8Line::Replace);
    bool logged = false;
    for (std::optional<StreamLine> line;
         (line = next_line(reader, stop)) && line->kind != StreamLine::Kind::End;) {
        if (line->kind == StreamLine::Kind::Fault) {
            append_runtime_log(*env_state(app), "[acp] " + agent_id + ": output line skipped: " + line->text);
            continue;
        }
        // Half a message from an agent that died while writing it is not a message.
        if (line->text.empty() || !line->terminated)
            continue;
        if (!logged) {
            append_runtime_log(*env_state(app), "[acp] first stdout line pid=" + std::to_string(pid) +
                                                    " bytes=" + std::to_string(line->text.size()));
            logged = true;
        }
        app.emit("acp:line", Json{{"agentId", agent_id}, {"line", std::move(line->text)}});
    }
}

// Reads to the end whatever comes: an agent whose errors nobody reads dies of a broken pipe.
void pump_stderr(StderrTail& tail, UniqueFd errors, int stop) {
    BoundedLineReader reader = nonblocking_reader(std::move(errors), error_line_limit, NonUtf8Line::Replace);
    for (std::optional<StreamLine> line;
         (line = next_line(reader, stop)) && line->kind != StreamLine::Kind::End;) {
        if (line->kind == StreamLine::Kind::Fault)
            continue;
        std::lock_guard const guard(tail.lock);
        tail.text += line->text;
        tail.text += '\n';
        // Grows to 2000 bytes before it is cut to about the last 1000, so that not every line
        // costs a copy. At 2300 bytes the cut starts at 1300; if that is a UTF-8 continuation byte
        // (10xxxxxx), it moves on to the next character's start.
        if (tail.text.size() > 2000) {
            std::size_t cut = tail.text.size() - 1000;
            while (cut < tail.text.size() && (static_cast<unsigned char>(tail.text[cut]) & 0xC0) == 0x80)
                ++cut;
            tail.text = tail.text.substr(cut);
        }
    }
}

// Reports the exit of its own agent only: a stopped agent, or a newer one under the same id,
// ends it without a word.
void watch_agent(Application const& app, AcpState& state, std::string const& agent_id,
                 std::uint64_t generation, std::string const& command, StderrTail& tail, pid_t pid,
                 int stop) {
    std::string status;
    while (true) {
        {
            // The lookup and the status check share one lock, since acp_stop or a new start may
            // take the entry away in between. The generation is compared first, so that this
            // watcher does not reap a successor's process.
            std::lock_guard const guard(state.lock);
            auto const found = state.agents.find(agent_id);
            if (found == state.agents.end() || found->second.generation != generation)
                return;
            if (auto const ended = found->second.child.try_wait()) {
                status = status_text(*ended);
                // Erased before the event goes out, so that a receiver starting the agent again
                // does not meet the old entry.
                state.agents.erase(found);
                break;
            }
        }
        // Waits up to 250 ms between checks, without the lock. A readable `stop` ends the watcher
        // with no exit event; a timeout or an interruption leads to another check.
        pollfd stopping{stop, POLLIN, 0};
        if (::poll(&stopping, 1, 250) > 0)
            return;
    }
    std::string stderr_text;
    {
        std::lock_guard const guard(tail.lock);
        stderr_text = std::string(trim_white_space(tail.text));
    }
    append_runtime_log(*env_state(app),
                       "[acp] child exited pid=" + std::to_string(pid) + " status=" + status);
    app.emit("acp:exit",
             Json{{"agentId", agent_id}, {"reason", acp_exit_reason(command, status, stderr_text)}});
}

} // namespace

// Counts characters, not bytes: of 620 characters, 120 are stepped over from the front by sequence
// length. An empty tail leaves out the colon as well.
std::string acp_exit_reason(std::string_view name, std::string_view status, std::string_view tail) {
    std::string reason = std::string(name) + " exited (" + std::string(status) + ")";
    if (tail.empty())
        return reason;
    std::size_t const characters = character_count(tail);
    std::size_t skip = characters > 500 ? characters - 500 : 0;
    std::size_t at = 0;
    while (skip > 0 && at < tail.size()) {
        at += std::max<std::size_t>(1, utf8_sequence_length(static_cast<unsigned char>(tail[at])));
        --skip;
    }
    // The last step may pass the end when a sequence is cut short, and substr throws for a start
    // beyond the size.
    return reason + ": " + std::string(tail.substr(std::min(at, tail.size())));
}

Result<void> acp_start(Application const& app, std::string const& agent_id, std::string const& command,
                       std::vector<std::string> const& args) {
    if (trim_white_space(command).empty())
        return Error("an ACP agent needs a command to run");
    auto const state = app.states().get<AcpState>();
    {
        std::lock_guard const guard(state->lock);
        if (auto const found = state->agents.find(agent_id); found != state->agents.end()) {
            // Starting an agent that still runs succeeds and leaves it as it is. One that has
            // ended is dropped here, and its watcher then ends without an event.
            if (!found->second.child.try_wait())
                return {};
            state->agents.erase(found);
        }
    }
    AppEnv const& env = *env_state(app);
    fs::path const workspace = TRY(active_workspace_dir(env));
    // An agent reads the settings and instructions of the folder it starts in, as ours does.
    if (!folder_agent_trust(env, workspace).trusted)
        return Error("could not start " + command + ": the workspace holds agent settings that you have " +
                     "not trusted yet; trust the folder first");
    std::string const augmented = platform::augmented_path_var();

    platform::ProcessOptions options;
    options.arguments = args;
    options.working_dir = workspace;
    options.environment = platform::Environment::current();
    options.environment->set("PATH", augmented);
    options.stdin_mode = platform::Stdio::Pipe;
    options.stdout_mode = platform::Stdio::Pipe;
    options.stderr_mode = platform::Stdio::Pipe;
    // The adapter may be the command itself or one of the arguments, as when a package runner
    // starts it.
    bool uses_adapter = names_claude_adapter(command);
    for (std::string const& arg : args)
        uses_adapter = uses_adapter || names_claude_adapter(arg);
    if (uses_adapter) {
        if (auto claude = probe_with_extensions("claude", augmented))
            options.environment->set("CLAUDE_CODE_EXECUTABLE", claude->string());
    }
    auto program = find_agent_program(command, augmented);
    if (!program)
        return program.error().with_prefix("could not start " + command + ": ");
    options.program = *program;
    auto started = platform::spawn_process(options);
    if (!started)
        return started.error().with_prefix("could not start " + command + ": ");
    platform::ChildProcess child = std::move(*started);
    // Read now because `child` is moved into the map below, while the threads and the log still
    // need the number.
    pid_t const pid = child.pid();
    auto input = std::make_shared<UniqueFd>(std::move(child.stdin_pipe()));
    auto tail = std::make_shared<StderrTail>();
    std::uint64_t const generation = state->next_generation++;
    auto output = std::make_shared<UniqueFd>(std::move(child.stdout_pipe()));
    auto errors = std::make_shared<UniqueFd>(std::move(child.stderr_pipe()));
    // Reading begins before the agent is in the map, so early output is already being drained.
    // This thread borrows `app`, so it has to end before the application does; stop_all_acp_agents
    // waits for it, up to its limit.
    auto reading = state->threads.start([&app, agent_id, pid, output](int stop) {
        pump_stdout(app, agent_id, pid, std::move(*output), stop);
    });
    if (reading)
        reading =
            state->threads.start([tail, errors](int stop) { pump_stderr(*tail, std::move(*errors), stop); });
    if (!reading)
        return reading.error().with_prefix("could not start the agent's readers: ");
    {
        std::lock_guard const guard(state->lock);
        state->agents.insert_or_assign(
            agent_id,
            AcpAgent{generation, std::move(child), std::make_unique<platform::QueuedWriter>(input), false});
    }
    append_runtime_log(env, "[acp] child started pid=" + std::to_string(pid));
    // Started after the entry is in the map: a watcher that finds no entry of its generation
    // returns at once, and the exit would go unreported.
    auto watching = state->threads.start([&app, state, agent_id, generation, command, tail, pid](int stop) {
        watch_agent(app, *state, agent_id, generation, command, *tail, pid, stop);
    });
    if (!watching) {
        // Without a watcher nobody would report this agent's end, so it is not left running.
        // acp_stop takes the lock itself, so the lock must not be held here.
        acp_stop(*state, agent_id);
        return watching.error().with_prefix("could not start the agent's watcher: ");
    }
    return {};
}

Result<void> acp_send(Application const& app, std::string const& agent_id, std::string_view line) {
    auto const state = app.states().get<AcpState>();
    // Held through the write, so that acp_stop cannot move the agent and its input away meanwhile.
    std::lock_guard const guard(state->lock);
    auto const found = state->agents.find(agent_id);
    if (found == state->agents.end())
        return Error("that agent is not running");
    std::string data(line);
    // The newline ends the message, so it is added where missing and not doubled where present.
    // The empty check comes first because back() on an empty string is undefined.
    if (data.empty() || data.back() != '\n')
        data += '\n';
    if (auto written = found->second.input->write(data); !written)
        return written.error().with_prefix("could not write to the agent: ");
    if (!found->second.first_write_logged) {
        append_runtime_log(*env_state(app),
                           "[acp] first stdin write pid=" + std::to_string(found->second.child.pid()) +
                               " bytes=" + std::to_string(data.size()));
        found->second.first_write_logged = true;
    }
    return {};
}

void acp_stop(AcpState& state, std::string const& agent_id) {
    // Declared outside the locked block, so that the agent is waited for and destroyed after the
    // lock is free, and a slow end does not hold up the other agents.
    std::optional<AcpAgent> stopping;
    {
        std::lock_guard const guard(state.lock);
        auto const found = state.agents.find(agent_id);
        if (found == state.agents.end())
            return;
        stopping = std::move(found->second);
        state.agents.erase(found);
    }
    stopping->child.kill_group();
    (void)stopping->child.wait();
}

bool stop_all_acp_agents(AcpState& state, std::chrono::milliseconds limit) {
    std::vector<std::string> ids;
    {
        // The ids are copied first because acp_stop takes this same non-recursive lock and erases
        // from the map being walked.
        std::lock_guard const guard(state.lock);
        for (auto const& [id, agent] : state.agents)
            ids.push_back(id);
    }
    for (std::string const& id : ids)
        acp_stop(state, id);
    return state.threads.stop_and_wait(limit);
}

std::vector<std::string> acp_running(AcpState& state) {
    std::vector<std::string> running;
    std::lock_guard const guard(state.lock);
    // Ended agents are left out of the answer but stay in the map, where their watchers find and
    // remove them.
    for (auto& [id, agent] : state.agents) {
        if (!agent.child.has_exited() && !agent.child.try_wait())
            running.push_back(id);
    }
    return running;
}

} // namespace tamsu
