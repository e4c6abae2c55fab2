#include "app/mcp_modes.h"

#include <cstdio>

namespace tamsu {

int run_browser_mcp_mode(std::vector<std::string>) {
    std::fputs("browser MCP proxy: this mode is not built yet\n", stderr);
    return 1;
}

int run_mcp_router(std::string const&, std::vector<std::string>) {
    std::fputs("MCP router: this mode is not built yet\n", stderr);
    return 1;
}

} // namespace tamsu
