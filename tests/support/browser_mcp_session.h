#pragma once

#include "core/support/json.h"
#include "tamsu/platform/process.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tamsu::testing {

// The built executable in its browser MCP mode over the stand-in agent-browser, driven on its
// standard streams as the agent drives it.
class BrowserMcpSession {
  public:
    // `state` is the stand-in's state.json (see tests/fakes/agent-browser).
    explicit BrowserMcpSession(Json const& state = Json::object(),
                               std::optional<std::vector<std::string>> mode_arguments = std::nullopt);

    void send(std::string_view line);
    void send_message(Json const& message) { send(to_compact_json(message)); }
    // The next line the proxy writes, within a few seconds; none when it writes nothing then.
    std::optional<std::string> next_line(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // The next line, parsed; fails the test when none comes.
    Json next_message();
    // A tools/call request with id 1.
    Json call_tool(std::string const& name, Json arguments);

    void close_input();
    // Waits for the proxy to end: its status and what it wrote to standard error.
    std::pair<platform::ExitStatus, std::string> finish();

    Json state() const;
    // agent-browser reads its state afresh for each command and each message.
    void set_state(Json const& state);
    // The lines agent-browser's MCP server received, parsed.
    std::vector<Json> received() const;
    // agent-browser's command runs, one line each, its MCP server left out.
    std::string command_log() const;
    std::optional<int> server_pid() const;
    // The helper a lingering server started.
    std::optional<int> server_helper_pid() const;

    std::filesystem::path const& folder() const { return m_folder.path(); }

  private:
    // What the proxy wrote to standard error so far, waiting a moment for more.
    std::string available_stderr();

    TempDir m_folder;
    std::optional<platform::ChildProcess> m_proxy;
    std::string m_pending;
};

std::filesystem::path fake_agent_browser();
bool process_is_running(int pid);

} // namespace tamsu::testing
