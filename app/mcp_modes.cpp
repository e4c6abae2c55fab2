#include "app/mcp_modes.h"

#include "core/browser_mcp/browser_mcp_proxy.h"

#include <cstdio>

namespace tamsu {

int run_browser_mcp_mode(std::vector<std::string> arguments) {
    auto const outcome = run_browser_mcp_proxy(arguments);
    if (outcome)
        return 0;
    std::string const line = "browser MCP proxy: " + outcome.error().text() + "\n";
    std::fputs(line.c_str(), stderr);
    return 1;
}

int run_mcp_router(std::string const&, std::vector<std::string>) {
    std::fputs("MCP router: this mode is not built yet\n", stderr);
    return 1;
}

} // namespace tamsu
