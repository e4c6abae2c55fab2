#pragma once

#include "core/support/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// The router's own tool result: one text item holding `value` as compact JSON.
Json router_text_result(Json const& id, Json const& value, bool is_error);
// A failure of one of the router's tools, as the client reads it: {"error": text}, isError true.
Json router_error_result(Json const& id, std::string_view text);

// The two tools the client sees in place of the connector's: search_tools, then call_tool.
Json router_tool_catalog(std::string_view router_name, std::vector<Json> const& catalog);

// Whether a lower-cased query word is worth searching for: short words and a few stop words are not.
bool keep_search_word(std::string_view word);
// The query's search words in order, repetitions kept.
std::vector<std::string> query_tokens(std::string_view query);

struct ScoredHit {
    std::uint64_t score = 0;
    Json entry;
};

// Scores one catalog tool against the tokens and summarizes it for the client; none when the tool
// has no string name, or matches nothing and is not a search_ tool.
std::optional<ScoredHit> summarize_tool_hints(std::vector<std::string> const& tokens,
                                              std::string_view router_name, Json const& tool);

// The hits to show: those that match when any does, best first (ties in catalog order), eight at most.
std::vector<Json> rank_search_hits(std::vector<ScoredHit> hits);

// The answer to a tools/call of search_tools.
Json answer_search_tools(Json const& id, Json const& request, std::string_view router_name,
                         std::vector<Json> const& catalog);

} // namespace tamsu
