#pragma once

#include "core/usage/model_prices.h"
#include "core/usage/usage_records.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// One turn of Claude Code or Codex, priced and ready to be summed.
struct PricedTurn {
    std::optional<double> cost; // none when the model had no price
    std::int64_t time_ms = 0;
    std::uint64_t input = 0;
    std::uint64_t output = 0;
    std::uint64_t cache_read = 0;
    std::uint64_t cache_write = 0;
};

// One Claude Code assistant turn as its log line has it, before pricing.
struct ClaudeTurn {
    std::optional<std::string> key; // lines with the same key report the same turn
    std::optional<std::string> model;
    std::int64_t time_ms = 0;
    std::uint64_t input = 0;
    std::uint64_t output = 0;
    std::uint64_t cache_read = 0;
    std::uint64_t cache_creation = 0;
    std::uint64_t cache_creation_1h = 0; // part of cache_creation
};

struct ClaudeFileUsage {
    std::vector<PricedTurn> turns;
    std::uint64_t skipped_lines = 0; // too long to be read
};

struct CodexFileUsage {
    std::vector<PricedTurn> turns;
    std::vector<RateWindow> rate_limits; // the latest snapshot of the file; empty when none
    std::uint64_t skipped_lines = 0;     // too long to be read
};

// Appends the regular .jsonl files below `folder`, at most eight levels down, without following
// links.
void collect_jsonl_files(std::filesystem::path const& folder, int depth,
                         std::vector<std::filesystem::path>& files);

std::optional<ClaudeTurn> read_claude_usage_line(std::string_view line);
// The file's turns, each reported once however often Claude Code rewrote it.
ClaudeFileUsage read_claude_usage_file(std::filesystem::path const& file, ModelPrices const& prices);

CodexFileUsage read_codex_usage_file(std::filesystem::path const& file, ModelPrices const& prices);
std::optional<PricedTurn> read_codex_token_count(ModelPrices const& prices, std::int64_t time_ms,
                                                 Json const& usage, std::optional<std::string_view> model);
std::vector<RateWindow> read_codex_rate_limits(Json const& payload, std::int64_t time_ms);
std::optional<RateWindow> read_rate_window(char const* name, Json const& rate_limits, std::int64_t time_ms,
                                           std::optional<std::string> const& plan_type);

} // namespace tamsu
