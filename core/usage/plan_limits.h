#pragma once

#include "core/support/json.h"
#include "core/usage/usage_records.h"

#include <optional>
#include <string>
#include <vector>

namespace tamsu {

// The rate-limit windows of the Claude and ChatGPT accounts that Claude Code and Codex are signed
// in with here, each with the reason when it could not be had.
struct PlanUsage {
    std::vector<RateWindow> claude;
    std::vector<RateWindow> codex;
    std::optional<std::string> claude_error;
    std::optional<std::string> codex_error;
};

Json to_json(PlanUsage const& usage);

// Where the two account-usage services live: TAMSU_CHATGPT_BASE_URL and TAMSU_ANTHROPIC_BASE_URL
// without surrounding white space and trailing "/", else the providers' own addresses. Names of
// our own, so that a gateway the user set up for the agents never receives these sign-ins.
std::string chatgpt_base_url();
std::string anthropic_base_url();

// Both fetches, one after the other; never fails.
PlanUsage plan_usage_core(std::optional<std::string> const& proxy_url);

// A provider's windows, or why there are none.
struct PlanFetch {
    std::vector<RateWindow> windows;
    std::optional<std::string> error;
};
PlanFetch fetch_codex_plan_usage(std::optional<std::string> const& proxy_url);
PlanFetch fetch_claude_plan_usage(std::optional<std::string> const& proxy_url);

// The windows of the providers' replies.
std::vector<RateWindow> read_codex_plan_limits(Json const& reply);
std::optional<RateWindow> read_codex_window(Json const& rate_limit, char const* key,
                                            std::optional<std::string> const& plan_type);
std::optional<RateWindow> read_claude_window(Json const& reply, char const* key, std::uint64_t minutes);

// A reset time in whole seconds from a timestamp text, seconds, or milliseconds.
std::optional<std::int64_t> read_reset_time(Json const* value);

} // namespace tamsu
