#include "tests/support/browser_mcp_session.h"

#include "core/support/files.h"
#include "core/support/log_lines.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace tamsu::testing {

std::filesystem::path fake_agent_browser() {
    return std::filesystem::path(TAMSU_FAKES_DIR) / "agent-browser";
}

bool process_is_running(int pid) {
    // A zombie has ended too; only a live process has a state other than Z.
    std::error_code error;
    auto const status = std::filesystem::path("/proc") / std::to_string(pid) / "stat";
    if (!std::filesystem::exists(status, error))
        return false;
    auto const text = read_file(status);
    if (!text)
        return false;
    auto const state = text->find(") ");
    return state != std::string::npos && text->substr(state + 2, 1) != "Z";
}

BrowserMcpSession::BrowserMcpSession(Json const& state,
                                     std::optional<std::vector<std::string>> mode_arguments) {
    write_text(m_folder / "state.json", to_compact_json(state));
    platform::ProcessOptions options;
    options.program = TAMSU_EXECUTABLE;
    options.arguments = {"--browser-mcp"};
    auto const rest = mode_arguments.value_or(
        std::vector<std::string>{fake_agent_browser().string(), "mcp", "--tools", "full"});
    options.arguments.insert(options.arguments.end(), rest.begin(), rest.end());
    auto environment = platform::Environment::current();
    environment.set("TAMSU_FAKE_AGENT_BROWSER_STATE", m_folder.path().string());
    environment.set("TAMSU_FAKE_AGENT_BROWSER_LOG", (m_folder / "commands.txt").string());
    options.environment = std::move(environment);
    options.stdin_mode = platform::Stdio::Pipe;
    options.stdout_mode = platform::Stdio::Pipe;
    options.stderr_mode = platform::Stdio::Pipe;
    auto child = platform::spawn_process(options);
    if (!child)
        ADD_FAILURE() << child.error().text();
    else
        m_proxy.emplace(std::move(*child));
}

void BrowserMcpSession::send(std::string_view line) {
    std::string text(line);
    text += '\n';
    auto const written = write_all(m_proxy->stdin_pipe().get(), text);
    EXPECT_TRUE(written) << written.error().text();
}

std::optional<std::string> BrowserMcpSession::next_line(std::chrono::milliseconds limit) {
    auto const deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto const end = m_pending.find('\n');
        if (end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return line;
        }
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd readable{m_proxy->stdout_pipe().get(), POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        char chunk[4096];
        auto const count = ::read(m_proxy->stdout_pipe().get(), chunk, sizeof chunk);
        if (count <= 0)
            return std::nullopt;
        m_pending.append(chunk, static_cast<std::size_t>(count));
    }
}

Json BrowserMcpSession::next_message() {
    auto const line = next_line();
    if (!line) {
        ADD_FAILURE() << "the proxy wrote nothing; its standard error: " << available_stderr();
        return nullptr;
    }
    auto parsed = parse_json(*line);
    if (!parsed) {
        ADD_FAILURE() << "not JSON: " << *line;
        return nullptr;
    }
    return *parsed;
}

Json BrowserMcpSession::call_tool(std::string const& name, Json arguments) {
    Json params = Json::object();
    params["name"] = name;
    params["arguments"] = std::move(arguments);
    Json request = Json::object();
    request["jsonrpc"] = "2.0";
    request["id"] = 1;
    request["method"] = "tools/call";
    request["params"] = std::move(params);
    send_message(request);
    return next_message();
}

std::string BrowserMcpSession::available_stderr() {
    std::string text;
    int const errors = m_proxy->stderr_pipe().get();
    for (;;) {
        pollfd readable{errors, POLLIN, 0};
        char chunk[4096];
        if (::poll(&readable, 1, 1000) <= 0)
            return text;
        auto const count = ::read(errors, chunk, sizeof chunk);
        if (count <= 0)
            return text;
        text.append(chunk, static_cast<std::size_t>(count));
    }
}

void BrowserMcpSession::close_input() {
    m_proxy->stdin_pipe().reset();
}

std::pair<platform::ExitStatus, std::string> BrowserMcpSession::finish() {
    close_input();
    auto status = m_proxy->wait_for(std::chrono::seconds(60));
    if (!status) {
        ADD_FAILURE() << "the proxy did not end";
        m_proxy->kill_group();
        status = m_proxy->wait_for(std::chrono::seconds(5));
    }
    auto const errors = read_descriptor(m_proxy->stderr_pipe().get());
    return {status.value_or(platform::ExitStatus{}), errors.value_or("")};
}

void BrowserMcpSession::set_state(Json const& state) {
    // The stand-in may be reading the file this moment: it must see the old state or the new one.
    auto const written = write_file_durably(m_folder / "state.json", to_compact_json(state));
    EXPECT_TRUE(written) << written.error().text();
}

Json BrowserMcpSession::state() const {
    return parse_json(read_text(m_folder / "state.json")).value_or(Json());
}

std::vector<Json> BrowserMcpSession::received() const {
    std::vector<Json> lines;
    if (!std::filesystem::exists(m_folder / "mcp-received.jsonl"))
        return lines;
    auto const text = read_text(m_folder / "mcp-received.jsonl");
    for (auto const line : log_lines(text))
        lines.push_back(parse_json(line).value_or(Json("unparsable")));
    return lines;
}

std::string BrowserMcpSession::command_log() const {
    if (!std::filesystem::exists(m_folder / "commands.txt"))
        return {};
    std::string commands;
    auto const text = read_text(m_folder / "commands.txt");
    for (auto const line : log_lines(text))
        if (!line.starts_with("mcp "))
            (commands += line) += '\n';
    return commands;
}

std::optional<int> BrowserMcpSession::server_pid() const {
    if (!std::filesystem::exists(m_folder / "mcp.pid"))
        return std::nullopt;
    return std::stoi(read_text(m_folder / "mcp.pid"));
}

} // namespace tamsu::testing

namespace tamsu::testing {

std::optional<int> BrowserMcpSession::server_helper_pid() const {
    if (!std::filesystem::exists(m_folder / "mcp-helper.pid"))
        return std::nullopt;
    return std::stoi(read_text(m_folder / "mcp-helper.pid"));
}

} // namespace tamsu::testing
