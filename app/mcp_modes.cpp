/*
 * Runs the stdio servers and gives back their exit codes, turning a browser proxy error into 1.
 */
#include "app/mcp_modes.h"

#include "core/browser_mcp/browser_mcp_proxy.h"
#include "core/literature_mcp_proxy/mcp_router.h"

#include <cstdio>
#include <unistd.h>

namespace tamsu {

int run_browser_mcp_mode(std::vector<std::string> arguments) {
    auto const outcome = run_browser_mcp_proxy(arguments);
    if (outcome)
        return 0;
    std::string const line = "browser MCP proxy: " + outcome.error().text() + "\n";
    // Standard output carries the protocol, so the message goes to standard error.
    std::fputs(line.c_str(), stderr);
    return 1;
}

int run_mcp_router(std::string const& flag, std::vector<std::string> arguments) {
    // Standard input is handed over as an owned descriptor.
    RouterStreams streams{UniqueFd(STDIN_FILENO), STDOUT_FILENO, STDERR_FILENO};
    return run_mcp_router_on(flag, std::move(arguments), std::move(streams), RouterTimeouts{});
}

} // namespace tamsu
