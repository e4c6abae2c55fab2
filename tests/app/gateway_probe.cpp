// Starts the real agent server and the gateway in front of it over a fresh workspace, for a
// browser test: prints one JSON line with the gateway's address, its token and the workspace,
// then serves until its standard input closes.
// Usage: gateway_probe <port of an OpenAI-compatible model endpoint on 127.0.0.1>
// The workspace's agent configuration makes that endpoint the model and allows every tool; the
// workspace is trusted as a user would trust it.
#include "core/runtime/agent_runtime.h"
#include "core/runtime/runtime_lifecycle.h"
#include "core/support/json.h"
#include "core/workspace/locations.h"
#include "tamsu/platform/net.h"
#include "tests/support/command_harness.h"
#include "tests/support/temp_dir.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    using namespace tamsu;
    if (argc != 2) {
        std::fprintf(stderr, "usage: gateway_probe <model port>\n");
        return 2;
    }
    testing::CommandHarness harness;
    auto const workspace = MUST(active_workspace_dir(*env_state(harness.app())));
    Json const provider = {
        {"npm", "@ai-sdk/openai-compatible"},
        {"name", "Scripted"},
        {"options", {{"baseURL", std::string("http://127.0.0.1:") + argv[1] + "/v1"}, {"apiKey", "x"}}},
        {"models", {{"scripted", {{"name", "Scripted"}, {"tool_call", true}}}}}};
    Json const config = {{"provider", {{"scripted", provider}}},
                         {"model", "scripted/scripted"},
                         {"small_model", "scripted/scripted"},
                         {"permission", {{"edit", "allow"}, {"bash", "allow"}, {"read", "allow"}}}};
    testing::write_text(workspace / "opencode.json", to_compact_json(config));
    if (auto const started = harness.call("start_runtime"); !started) {
        std::fprintf(stderr, "start_runtime failed: %s\n", started.error().text().c_str());
        return 1;
    }
    // The configuration sends requests to the model's address and changes approval rules: once the
    // server has started, the user trusts what it then holds, as the desktop's question would have them.
    auto const trust = harness.call("folder_agent_trust", {{"directory", workspace.string()}});
    if (!trust || !harness.call("trust_folder", {{"directory", workspace.string()},
                                                 {"fingerprint", (*trust)["fingerprint"]}})) {
        std::fprintf(stderr, "the workspace could not be trusted\n");
        return 1;
    }
    auto const port = MUST(platform::probe_free_loopback_port());
    auto const status = harness.call("set_gateway_config",
                                     {{"enabled", true}, {"lan", false}, {"mode", "full"}, {"port", port}});
    if (!status) {
        std::fprintf(stderr, "set_gateway_config failed: %s\n", status.error().text().c_str());
        return 1;
    }
    std::cout << to_compact_json({{"url", (*status)["loopbackUrl"]},
                                  {"token", (*status)["token"]},
                                  {"workspace", workspace.string()}})
              << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    stop_agent_runtime(*env_state(harness.app()));
}
