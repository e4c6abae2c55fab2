#pragma once

#include "core/support/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// Token and cost totals of one agent or session over one time window.
struct UsageTotals {
    std::uint64_t input_tokens = 0;
    std::uint64_t output_tokens = 0;
    std::uint64_t cache_read_tokens = 0;
    std::uint64_t cache_write_tokens = 0;
    double cost_usd = 0;
    std::uint64_t priced_turns = 0;
    std::uint64_t unpriced_turns = 0;

    // No turn was ever added.
    bool is_empty() const;
    std::uint64_t token_sum() const;
    // Adds one turn's tokens; its cost only counts when it was priced.
    void add_turn(std::uint64_t input, std::uint64_t output, std::uint64_t cache_read,
                  std::uint64_t cache_write, std::optional<double> priced_cost);
};

struct AgentUsage {
    std::string agent; // "workbench", "claude" or "codex"
    UsageTotals today;
    UsageTotals week;
};

struct SessionUsage {
    std::string session_id;
    UsageTotals week;
};

// One rate-limit window of a plan, as a provider or a log reports it.
struct RateWindow {
    double used_percent = 0;
    std::uint64_t window_minutes = 0;
    std::optional<std::int64_t> resets_at; // whole seconds since the epoch
    std::int64_t as_of_ms = 0;
    std::optional<std::string> plan_type;
};

Json to_json(UsageTotals const& totals);
Json to_json(AgentUsage const& usage);
Json to_json(SessionUsage const& usage);
Json to_json(RateWindow const& window);

// Milliseconds since the epoch of texts such as 2025-06-01T12:34:56.789Z or
// 2025-06-01 12:34:56+05:30; nothing when the text does not read as such a time.
std::optional<std::int64_t> parse_usage_timestamp(std::string_view text);

} // namespace tamsu
