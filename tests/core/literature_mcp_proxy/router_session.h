#pragma once

#include "core/literature_mcp_proxy/mcp_router.h"
#include "core/support/json.h"
#include "tamsu/platform/process.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tamsu::testing {

// The text of a message with the members of its objects in name order, for comparing the answers
// of a connector that writes them in an order of its own. Numbers keep their JSON type: 1 and 1.0
// stay apart.
std::string key_sorted_text(Json const& message);

// Which stand-in connector runs a scenario: the one built on the MCP SDK, or the one that breaks
// the protocol where the SDK never would.
enum class ConnectorKind { Sdk, Misbehaving };

// A scenario file for a stand-in connector in a fresh folder, with its received-lines log.
class ConnectorScenario {
  public:
    explicit ConnectorScenario(Json scenario = Json::object(), ConnectorKind kind = ConnectorKind::Sdk);

    // The program and its argument, as they follow the router's flag.
    std::vector<std::string> command() const;
    // Every line the connector received, parsed, in order.
    std::vector<Json> received() const;
    // The received messages whose method is `method`.
    std::vector<Json> received_with_method(std::string_view method) const;
    // The connector's process id, once it has started.
    std::optional<pid_t> connector_pid() const;

  private:
    TempDir m_folder;
    ConnectorKind m_kind;
};

// The router as its client sees it: lines in, lines out, an exit code and a diagnostic text at
// the end. Runs either on a thread of the test (with injected time-outs) or as the executable.
class RouterSession {
  public:
    RouterSession(std::string flag, std::vector<std::string> arguments, RouterTimeouts timeouts);
    RouterSession(std::filesystem::path const& executable, std::vector<std::string> arguments);
    RouterSession(RouterSession const&) = delete;
    RouterSession& operator=(RouterSession const&) = delete;
    ~RouterSession();

    void send(Json const& message);
    void send_raw(std::string_view bytes);
    void close_input();

    // The next line the router wrote to its client, parsed; none when none came within `limit`
    // or the output ended.
    std::optional<Json> receive(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Whether the router wrote nothing more within `limit` (nor ended its output).
    bool stays_quiet(std::chrono::milliseconds limit);

    // Waits for the end of the router: its exit code, none when it did not end within `limit`.
    std::optional<int> wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // What the router wrote to its standard error, complete once it has ended.
    std::string diagnostics();

  private:
    std::optional<std::string> next_line(std::chrono::milliseconds limit);

    UniqueFd m_input;
    UniqueFd m_output;
    UniqueFd m_diagnostics;
    std::string m_buffer;
    std::string m_diagnostics_text;
    std::thread m_thread;
    int m_thread_exit = -1;
    std::optional<platform::ChildProcess> m_process;
    std::optional<int> m_exit;
};

} // namespace tamsu::testing
