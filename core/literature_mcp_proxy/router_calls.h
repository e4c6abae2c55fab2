#pragma once

#include "core/literature_mcp_proxy/connector_transport.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// Longest text a shaped tool result carries, in characters; longer ones are cut and marked.
inline constexpr std::size_t max_result_characters = 16000;

// The answer to a tools/call of call_tool: checked against the catalog, forwarded under the
// client's id, and shaped into one text.
Json answer_call_tool(Json const& id, Json const& request, std::string_view router_name,
                      std::vector<Json> const& catalog, ConnectorLink& link,
                      std::chrono::milliseconds time_limit);

// The connector tool's name, or why the call is refused.
Result<std::string> validate_call_tool(std::vector<Json> const& catalog, std::string_view router_name,
                                       std::string_view tool_id, Json const& arguments);

// Forwards one checked call; for search_arxiv, one more quoted search when the first answer lacks
// the paper whose title is the query.
Result<Json> handle_router_tool_call(Json const& id, Json const& arguments, ConnectorLink& link,
                                     std::string const& tool_name, std::chrono::milliseconds time_limit);

// Words joined by single spaces, lower-cased.
std::string normalize_title_text(std::string_view text);
std::optional<Json> find_paper_by_title(Json const& value, std::string_view normalized_query);
std::optional<Json> find_exact_title_match(Json const& response, std::string_view query);

// One line of text for one MCP content item.
std::string content_item_text(Json const& item);

// The response with its result reduced to isError and one text item.
Json shape_connector_result(Json response);

} // namespace tamsu
