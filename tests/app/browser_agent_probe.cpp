// Starts the real agent server through the application's launch over a fresh workspace, with a
// browser control entry left by an earlier version and a model endpoint given as the argument, for
// a test that drives the agent browser through conversations. Prints one JSON line (the server's
// address and password, the configuration file, what the browser commands answered), then runs
// the commands named on its standard input, one a line, until it closes.
// The launch names this program as the browser MCP proxy, so started with a mode flag it is that
// proxy, as the application's executable is.
#include "app/entry.h"
#include "core/config/agent_config_file.h"
#include "core/runtime/agent_runtime.h"
#include "core/runtime/runtime_lifecycle.h"
#include "core/support/files.h"
#include "core/support/json.h"
#include "tamsu/platform/process.h"
#include "tests/support/command_harness.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

using namespace tamsu;

int fail(char const* what, Error const& error) {
    std::fprintf(stderr, "%s: %s\n", what, error.text().c_str());
    return 1;
}

Json agent_config(std::string const& model_url, std::string const& chrome) {
    Json provider = {{"npm", "@ai-sdk/openai-compatible"},
                     {"name", "Scripted"},
                     {"options", {{"baseURL", model_url}, {"apiKey", "x"}}},
                     {"models", {{"scripted", {{"name", "Scripted"}, {"tool_call", true}}}}}};
    // As the browser form writes it for the system's Chrome; the command names programs that
    // have moved since, which the launch must bring up to date.
    Json browser = {
        {"type", "local"},
        {"command", {"/old/tamsu", "--browser-mcp", "/old/agent-browser", "mcp", "--tools", "core"}},
        {"environment",
         {{"AGENT_BROWSER_NAMESPACE", "veyra-desktop"},
          {"AGENT_BROWSER_IDLE_TIMEOUT_MS", "600000"},
          {"AGENT_BROWSER_EXECUTABLE_PATH", chrome}}},
        {"enabled", true}};
    return {{"provider", {{"scripted", std::move(provider)}}},
            {"model", "scripted/scripted"},
            {"small_model", "scripted/scripted"},
            {"mcp", {{"veyra-browser", std::move(browser)}}}};
}

int serve(std::string const& model_url) {
    testing::CommandHarness harness;
    AppEnv& env = *env_state(harness.app());
    std::error_code linked;
    std::filesystem::create_directory_symlink(TAMSU_SHIPPED_RESOURCES, harness.root() / "resources", linked);
    if (linked)
        return fail("could not link the shipped resources", Error(linked.message()));

    auto const chrome = harness.call("detect_chrome");
    if (!chrome || !chrome->is_object())
        return fail("detect_chrome", chrome ? Error("no browser found") : chrome.error());
    auto const agent_browser = harness.call("agent_browser_bin");
    if (!agent_browser)
        return fail("agent_browser_bin", agent_browser.error());
    auto const proxy = harness.call("browser_mcp_bin");
    if (!proxy)
        return fail("browser_mcp_bin", proxy.error());

    auto const config = opencode_config_path(env);
    std::filesystem::create_directories(config.parent_path());
    if (auto written =
            write_file_atomic(config, agent_config(model_url, (*chrome)["path"].get<std::string>()).dump(2));
        !written)
        return fail("could not write the agent configuration", written.error());
    // Browser tools ask for approval by default; full access lets whole turns run unattended.
    if (auto mode = harness.call("set_approval_mode", {{"mode", "full"}}); !mode)
        return fail("set_approval_mode", mode.error());

    auto const url = harness.call("start_runtime");
    if (!url)
        return fail("start_runtime", url.error());
    auto const password = harness.call("runtime_password");
    if (!password)
        return fail("runtime_password", password.error());
    std::cout << to_compact_json({{"url", *url},
                                  {"password", *password},
                                  {"config", config.string()},
                                  {"agentBrowser", *agent_browser},
                                  {"browserMcp", *proxy},
                                  {"chrome", *chrome}})
              << std::endl;

    // Each line names a command of the browser form to run; its answer is printed as one line.
    std::string line;
    while (std::getline(std::cin, line)) {
        auto const answer = harness.call(line);
        std::cout << to_compact_json(answer ? Json{{"answer", *answer}}
                                            : Json{{"error", answer.error().text()}})
                  << std::endl;
    }
    // The application's own clean-up: the agent's browsers end with it.
    if (auto closed = harness.call("close_agent_browser"); !closed)
        std::fprintf(stderr, "close_agent_browser: %s\n", closed.error().text().c_str());
    stop_agent_runtime(env);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    tamsu::platform::ignore_sigpipe_process_wide();
    if (tamsu::select_mode({argv, static_cast<std::size_t>(argc)}).mode != tamsu::Mode::Desktop)
        return tamsu::dispatch_mode(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: browser_agent_probe <model base URL>\n");
        return 2;
    }
    return serve(argv[1]);
}
