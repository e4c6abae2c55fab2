/*
 * Drives a router from a test through three pipes: lines in, lines out and diagnostics.
 * ConnectorScenario writes the scenario file for a connector and later reads back the log and
 * process id the connector leaves in the same folder. RouterSession runs the router on a thread or
 * as a child process; next_line, receive and stays_quiet share m_buffer, which holds output
 * already read but not yet handed out. wait_exit ends both kinds of run, and the diagnostics text
 * is filled only there.
 */
#include "tests/core/literature_mcp_proxy/router_session.h"

#include "core/support/files.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace tamsu::testing {

namespace {

// Returns the read end first, then the write end. Close-on-exec keeps the ends out of programs
// started meanwhile; a copy held by a child would delay the end of input that the other side waits
// for.
std::pair<UniqueFd, UniqueFd> make_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        ADD_FAILURE() << "pipe: " << errno;
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// A read error ends the text just as the end of the stream does. The descriptor stays open and
// belongs to the caller.
std::string read_until_end(int fd) {
    std::string text;
    char chunk[4096];
    for (;;) {
        ssize_t const count = ::read(fd, chunk, sizeof chunk);
        if (count <= 0)
            return text;
        text.append(chunk, static_cast<std::size_t>(count));
    }
}

std::filesystem::path const fakes = TAMSU_FAKES_DIR;

} // namespace

std::string key_sorted_text(Json const& message) {
    // A plain nlohmann::json keeps the members of an object in a sorted map, so the conversion
    // orders them at every depth.
    return nlohmann::json(message).dump();
}

ConnectorScenario::ConnectorScenario(Json scenario, ConnectorKind kind) : m_kind(kind) {
    std::error_code error;
    if (kind == ConnectorKind::Sdk &&
        !std::filesystem::exists(fakes / "mcp-connectors/node_modules/@modelcontextprotocol/sdk", error))
        ADD_FAILURE() << "the MCP SDK of the test connectors is not installed: run scripts/setup-deps.sh";
    // The connector learns from these two entries where to write; values a test put there itself
    // are overwritten.
    scenario["log"] = (m_folder / "received.jsonl").string();
    scenario["pid_file"] = (m_folder / "connector.pid").string();
    write_text(m_folder / "scenario.json", to_compact_json(scenario));
}

std::vector<std::string> ConnectorScenario::command() const {
    std::filesystem::path const program = m_kind == ConnectorKind::Sdk
                                              ? fakes / "mcp-connectors/sdk-connector.mjs"
                                              : fakes / "misbehaving-mcp-connector";
    return {program.string(), (m_folder / "scenario.json").string()};
}

std::vector<Json> ConnectorScenario::received() const {
    std::vector<Json> messages;
    std::error_code error;
    // No log yet means that nothing was received, which is an empty list and no failure.
    if (!std::filesystem::exists(m_folder / "received.jsonl", error))
        return messages;
    std::string const text = read_text(m_folder / "received.jsonl");
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t const end = text.find('\n', start);
        // A last line without a newline runs to the end of the text. For "{}\n[1]" the first line
        // is bytes 0 to 1, the second starts at 3, and start then becomes 6, the size, which ends
        // the loop.
        std::string_view const line(text.data() + start,
                                    (end == std::string::npos ? text.size() : end) - start);
        // Lines that do not parse are passed over, be they empty or only half written when the log
        // is read.
        if (auto parsed = parse_json(line, DuplicateKeys::KeepLast))
            messages.push_back(std::move(*parsed));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return messages;
}

std::vector<Json> ConnectorScenario::received_with_method(std::string_view method) const {
    std::vector<Json> matching;
    for (Json& message : received()) {
        // The object check has to come first, since a received array or number has no members to
        // index.
        if (message.is_object() && message.contains("method") && message["method"] == method)
            matching.push_back(std::move(message));
    }
    return matching;
}

std::optional<pid_t> ConnectorScenario::connector_pid() const {
    std::error_code error;
    if (!std::filesystem::exists(m_folder / "connector.pid", error))
        return std::nullopt;
    std::string const text = read_text(m_folder / "connector.pid");
    // The file can exist before its content does; an empty one counts as not started yet, and stol
    // would throw on it.
    if (text.empty())
        return std::nullopt;
    return static_cast<pid_t>(std::stol(text));
}

RouterSession::RouterSession(std::string flag, std::vector<std::string> arguments, RouterTimeouts timeouts) {
    auto [router_input, input] = make_pipe();
    auto [output, router_output] = make_pipe();
    auto [diagnostics, router_diagnostics] = make_pipe();
    m_input = std::move(input);
    m_output = std::move(output);
    m_diagnostics = std::move(diagnostics);
    // The session's own ends are in their members before the thread starts. The thread then
    // touches only its captures and m_thread_exit, which wait_exit reads after the join, so no
    // lock is needed.
    m_thread = std::thread([this, flag = std::move(flag), arguments = std::move(arguments), timeouts,
                            router_input = std::move(router_input), router_output = std::move(router_output),
                            router_diagnostics = std::move(router_diagnostics)]() mutable {
        // The streams own the input end, but get the other two as bare descriptors. The lambda
        // keeps those open until the router has returned.
        RouterStreams streams{std::move(router_input), router_output.get(), router_diagnostics.get()};
        m_thread_exit = run_mcp_router_on(flag, std::move(arguments), std::move(streams), timeouts);
        // Closing our ends tells the test that the router is done with its streams.
        router_output.reset();
        router_diagnostics.reset();
    });
}

RouterSession::RouterSession(std::filesystem::path const& executable, std::vector<std::string> arguments) {
    platform::ProcessOptions options;
    options.program = executable;
    options.arguments = std::move(arguments);
    options.stdin_mode = platform::Stdio::Pipe;
    options.stdout_mode = platform::Stdio::Pipe;
    options.stderr_mode = platform::Stdio::Pipe;
    auto child = platform::spawn_process(options);
    if (!child) {
        ADD_FAILURE() << child.error().text();
        // Without a child all members stay empty, and wait_exit then answers none at once.
        return;
    }
    // The pipes are taken out before the child itself is moved into its member.
    m_input = std::move(child->stdin_pipe());
    m_output = std::move(child->stdout_pipe());
    m_diagnostics = std::move(child->stderr_pipe());
    m_process = std::move(*child);
}

RouterSession::~RouterSession() {
    // Ending the input comes first, so that the router can finish by itself. The wait must reach
    // the join, because destroying a std::thread that is still joinable ends the program.
    close_input();
    (void)wait_exit();
}

void RouterSession::send(Json const& message) {
    send_raw(to_compact_json(message) + "\n");
}

void RouterSession::send_raw(std::string_view bytes) {
    while (!bytes.empty()) {
        // A pipe may take only part of the bytes, so the rest is offered again until nothing is
        // left.
        ssize_t const count = ::write(m_input.get(), bytes.data(), bytes.size());
        if (count <= 0) {
            ADD_FAILURE() << "the router does not take its input";
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

void RouterSession::close_input() {
    m_input.reset();
}

std::optional<std::string> RouterSession::next_line(std::chrono::milliseconds limit) {
    auto const deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The buffer is searched before the clock is checked: one read can bring several lines,
        // and those are handed out even when the limit is zero or the output has ended.
        if (auto const end = m_buffer.find('\n'); end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !m_output)
            return std::nullopt;
        pollfd poll_fd{m_output.get(), POLLIN, 0};
        // Covers both a time-out and an interrupted poll; the next round works out the time left
        // and decides.
        if (::poll(&poll_fd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[65536];
        ssize_t const count = ::read(m_output.get(), chunk, sizeof chunk);
        if (count <= 0) {
            // Later calls see the empty descriptor and return at once. Text without a closing
            // newline stays in the buffer and is not returned as a line.
            m_output.reset();
            return std::nullopt;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(count));
    }
}

std::optional<Json> RouterSession::receive(std::chrono::milliseconds limit) {
    auto line = next_line(limit);
    if (!line)
        return std::nullopt;
    auto parsed = parse_json(*line, DuplicateKeys::KeepLast);
    if (!parsed) {
        ADD_FAILURE() << "the router wrote a line that is not JSON: " << *line;
        return std::nullopt;
    }
    return std::move(*parsed);
}

bool RouterSession::stays_quiet(std::chrono::milliseconds limit) {
    if (!m_buffer.empty())
        return false;
    pollfd poll_fd{m_output.get(), POLLIN, 0};
    // Only a time-out makes poll return 0. New output and the end of the output both wake it, so
    // either gives false; nothing is read, and receive can still fetch what came.
    return m_output && ::poll(&poll_fd, 1, static_cast<int>(limit.count())) == 0;
}

std::optional<int> RouterSession::wait_exit(std::chrono::milliseconds limit) {
    // The first result is kept, so further calls, from diagnostics or the destructor, neither wait
    // nor read again.
    if (m_exit)
        return m_exit;
    if (m_process) {
        auto status = m_process->wait_for(limit);
        if (!status)
            return std::nullopt;
        // A process that ended without an exit code is reported as -1.
        m_exit = status->code ? *status->code : -1;
    } else if (m_thread.joinable()) {
        // The router's thread closes its ends when it returns, which ends the diagnostics stream.
        pollfd poll_fd{m_diagnostics.get(), POLLIN, 0};
        auto const deadline = std::chrono::steady_clock::now() + limit;
        std::string text;
        for (;;) {
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            if (::poll(&poll_fd, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char chunk[4096];
            // Reading while waiting keeps the pipe from filling up, which would block the router
            // in a write and keep it from ending.
            ssize_t const count = ::read(m_diagnostics.get(), chunk, sizeof chunk);
            if (count <= 0)
                break;
            text.append(chunk, static_cast<std::size_t>(count));
        }
        m_thread.join();
        m_diagnostics_text = std::move(text);
        m_diagnostics.reset();
        m_exit = m_thread_exit;
        return m_exit;
    } else {
        return std::nullopt;
    }
    // Only the process branch gets here; the thread branch has already read its diagnostics to the
    // end.
    m_diagnostics_text = read_until_end(m_diagnostics.get());
    m_diagnostics.reset();
    return m_exit;
}

std::string RouterSession::diagnostics() {
    (void)wait_exit();
    return m_diagnostics_text;
}

} // namespace tamsu::testing
