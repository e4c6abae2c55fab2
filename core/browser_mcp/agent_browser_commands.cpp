#include "core/browser_mcp/agent_browser_commands.h"

#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "tamsu/platform/process.h"

namespace tamsu {

Result<Json> run_agent_browser_json(std::filesystem::path const& program,
                                    std::vector<std::string> const& arguments) {
    platform::ProcessOptions options;
    options.program = program;
    options.arguments = arguments;
    auto const run = platform::run_captured(options);
    if (!run)
        return Error("could not run agent-browser inventory: " + run.error().text());
    if (!run->status.success()) {
        auto const detail = decode_utf8_lossy(run->stderr_text);
        auto const trimmed = trim_white_space(detail);
        if (trimmed.empty())
            return Error("agent-browser inventory failed");
        return Error("agent-browser inventory failed: " + std::string(trimmed));
    }
    auto value = parse_json(run->stdout_text, DuplicateKeys::KeepLast);
    if (!value)
        return Error("invalid agent-browser inventory JSON: " + value.error().text());
    return std::move(*value);
}

std::vector<std::string> session_list_arguments() {
    return {"--namespace", agent_browser_namespace, "--json", "session", "list"};
}

std::vector<std::string> tab_list_arguments(std::string_view lease) {
    return {"--namespace", agent_browser_namespace, "--session", std::string(lease), "--json", "tab", "list"};
}

std::vector<std::string> tab_close_arguments(std::string_view lease, std::string_view tab_id) {
    return {"--namespace", agent_browser_namespace, "--session", std::string(lease), "--json", "tab",
            "close",       std::string(tab_id)};
}

std::vector<std::string> browser_close_arguments(std::string_view lease) {
    return {"--namespace", agent_browser_namespace, "--session", std::string(lease), "--json", "close"};
}

} // namespace tamsu
