/*
 * Builds argument lists for agent-browser commands, runs such commands and turns their standard
 * output into JSON. A caller hands one of the lists to run_agent_browser_json and gets back the
 * parsed value or an error text. Each list selects the shared namespace and asks for --json, which
 * the parsing relies on; the tab and close lists also name the session by its lease.
 */
#include "core/browser_mcp/agent_browser_commands.h"

#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "tamsu/platform/process.h"

#include <chrono>

namespace tamsu {
namespace {

// A command that hangs (a browser that never answers) must not hold the conversation for good.
constexpr std::chrono::seconds inventory_time_limit{60};

// With --json, agent-browser tells a failure only on standard output, as {"error": "..."}.
std::string error_in_json_answer(std::string_view text) {
    // Output that does not parse, is not an object or has no string under error gives an empty
    // string, which the caller takes as no detail.
    auto const answer = parse_json(text, DuplicateKeys::KeepLast);
    if (!answer || !answer->is_object())
        return {};
    auto const error = answer->find("error");
    if (error == answer->end() || !error->is_string())
        return {};
    return std::string(trim_white_space(error->get_ref<std::string const&>()));
}

} // namespace

Result<Json> run_agent_browser_json(std::filesystem::path const& program,
                                    std::vector<std::string> const& arguments) {
    platform::ProcessOptions options;
    options.program = program;
    options.arguments = arguments;
    auto const run = platform::run_captured(options, inventory_time_limit);
    if (!run)
        return Error("could not run agent-browser inventory: " + run.error().text());
    if (!run->status.success()) {
        // Standard error is preferred, decoded lossily so that malformed bytes do not cost the
        // whole message. Standard output is searched only when that is blank, and the generic text
        // is left for when neither says anything.
        auto const detail = decode_utf8_lossy(run->stderr_text);
        auto trimmed = std::string(trim_white_space(detail));
        if (trimmed.empty())
            trimmed = error_in_json_answer(run->stdout_text);
        if (trimmed.empty())
            return Error("agent-browser inventory failed");
        return Error("agent-browser inventory failed: " + trimmed);
    }
    // Reached only after a successful exit, so a parse error here means that the command reported
    // success but printed something other than JSON.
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
