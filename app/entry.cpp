/*
 * Picks a run mode from the command line and calls that mode's function, whose return value
 * becomes the exit code.
 */
#include "app/entry.h"

#include "app/desktop.h"
#include "app/mcp_modes.h"

#include <string_view>

namespace tamsu {

std::vector<std::string> collect_mode_args(std::span<char const* const> remaining) {
    return {remaining.begin(), remaining.end()};
}

ModeSelection select_mode(std::span<char const* const> argv) {
    // The reads of argv[1] and subspan(2) need two entries; with fewer, the default selection
    // means the desktop.
    if (argv.size() < 2)
        return {};
    std::string_view const first(argv[1]);
    auto const rest = argv.subspan(2);
    if (first == "--browser-mcp")
        return {Mode::BrowserMcp, std::string(first), collect_mode_args(rest)};
    // Both flags lead to the same router, which is given the flag to tell them apart.
    if (first == "--mcp-router" || first == "--literature-mcp")
        return {Mode::McpRouter, std::string(first), collect_mode_args(rest)};
    return {};
}

int dispatch_mode(int argc, char const* const* argv) {
    ModeSelection selection = select_mode({argv, static_cast<std::size_t>(argc)});
    switch (selection.mode) {
    case Mode::BrowserMcp:
        return run_browser_mcp_mode(std::move(selection.arguments));
    case Mode::McpRouter:
        return run_mcp_router(selection.flag, std::move(selection.arguments));
    case Mode::Desktop:
        break;
    }
    return run_desktop();
}

} // namespace tamsu
