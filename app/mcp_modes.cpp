#include "app/mcp_modes.h"

#include "core/literature_mcp_proxy/mcp_router.h"

#include <cstdio>
#include <unistd.h>

namespace tamsu {

int run_browser_mcp_mode(std::vector<std::string>) {
    std::fputs("browser MCP proxy: this mode is not built yet\n", stderr);
    return 1;
}

int run_mcp_router(std::string const& flag, std::vector<std::string> arguments) {
    RouterStreams streams{UniqueFd(STDIN_FILENO), STDOUT_FILENO, STDERR_FILENO};
    return run_mcp_router_on(flag, std::move(arguments), std::move(streams), RouterTimeouts{});
}

} // namespace tamsu
