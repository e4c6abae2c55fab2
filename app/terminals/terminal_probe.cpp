/*
 * Reports which coding agent, if any, runs in the foreground of each open terminal. terminal_probe
 * first copies the process ids out of the terminal table under its lock, then releases it and
 * looks up session files on disk, so slow file access doesn't hold up other terminal calls.
 */
#include "app/terminals/terminal_probe.h"

#include "app/application.h"
#include "app/terminals/terminal_sessions.h"
#include "tamsu/platform/pseudo_terminal.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tamsu {

namespace {

struct ProbeInput {
    std::string id;
    std::uint32_t shell_pid;
    std::optional<std::uint32_t> foreground_pid;
};

// Reads the application's own environment, not that of the shell in the terminal.
// CLAUDE_CONFIG_DIR wins over HOME.
std::optional<std::filesystem::path> claude_folder() {
    if (char const* configured = std::getenv("CLAUDE_CONFIG_DIR"))
        return std::filesystem::path(configured);
    if (char const* home = std::getenv("HOME"))
        return std::filesystem::path(home) / ".claude";
    return std::nullopt;
}

} // namespace

std::optional<Json> find_claude_session(std::uint32_t pid) {
    auto const folder = claude_folder();
    if (!folder)
        return std::nullopt;
    std::ifstream file(*folder / "sessions" / (std::to_string(pid) + ".json"), std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    // Parses without exceptions: broken text, such as a file caught half-written, gives a
    // discarded value that fails the object test.
    Json const session = Json::parse(text.str(), nullptr, false);
    if (!session.is_object())
        return std::nullopt;
    auto const found = session.find("sessionId");
    if (found == session.end() || !found->is_string() || found->get<std::string>().empty())
        return std::nullopt;
    return Json{{"kind", "claude"}, {"sessionId", found->get<std::string>()}};
}

Json terminal_probe(Application const& app) {
    std::vector<ProbeInput> inputs;
    // If the lock can't be taken, the answer is an empty object.
    if (auto table = app.states().get<TerminalState>()->table.lock()) {
        for (auto const& [id, terminal] : **table) {
            auto const group = platform::foreground_process_group(terminal.controller->get());
            inputs.push_back(
                {id, static_cast<std::uint32_t>(terminal.shell.pid()),
                 group ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*group)) : std::nullopt});
        }
    }
    Json rows = Json::object();
    for (ProbeInput const& input : inputs) {
        Json agent = nullptr;
        // A process group's id is the pid of its leader. With shell 500 at its prompt the
        // foreground group is 500 and the agent stays null; a job started as group 812 leads to
        // sessions/812.json.
        if (input.foreground_pid && *input.foreground_pid != input.shell_pid) {
            if (auto session = find_claude_session(*input.foreground_pid))
                agent = std::move(*session);
        }
        rows[input.id] = Json{{"cwd", nullptr}, {"agent", std::move(agent)}};
    }
    return rows;
}

} // namespace tamsu
