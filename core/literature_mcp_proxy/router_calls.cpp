/*
 * Carries a call_tool request through to the connector and back. The tool id and arguments are
 * checked against the catalog, the call is forwarded, and the answer is flattened into one text
 * item of bounded length. An arXiv search whose query looks like a title gets a second, quoted
 * search if the first answer lacks that exact paper; the second answer replaces the first only if
 * it has it. Refusals and transport failures become error results under the client's id, so they
 * do not end the router.
 */
#include "core/literature_mcp_proxy/router_calls.h"

#include "core/json_rpc/json_rpc_messages.h"
#include "core/literature_mcp_proxy/router_search.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

namespace tamsu {

namespace {

constexpr std::string_view truncation_marker = "\n[truncated; narrow the query or fetch a specific item]";
// Both word bounds are inclusive: 4 and 16 words qualify, 3 and 17 do not.
constexpr std::size_t min_retry_words = 4;
constexpr std::size_t max_retry_words = 16;
constexpr std::size_t max_retry_characters = 160;
constexpr int retry_max_results = 10;

// A missing or non-boolean isError counts as success.
bool result_is_error(Json const& response) {
    Json const* flag = member_at(response, {"result", "isError"});
    return flag && flag->is_boolean() && flag->get<bool>();
}

// A plain title query of a few words, which a quoted search can find exactly.
bool worth_a_quoted_search(std::string_view query) {
    // "attention is all you need" has 5 words and 25 characters and qualifies. The query will be
    // wrapped in double quotes, so one that already holds a quote is turned down, as is one with a
    // colon, such as "ti:attention".
    std::size_t const words = split_at_white_space(query).size();
    return words >= min_retry_words && words <= max_retry_words &&
           character_count(query) <= max_retry_characters &&
           query.find_first_of("\n\":") == std::string_view::npos;
}

} // namespace

// "  Deep \n Learning " becomes "deep learning". Both sides of a title comparison must pass
// through here, or case and spacing would decide the match.
std::string normalize_title_text(std::string_view text) {
    std::string joined;
    for (std::string_view const word : split_at_white_space(text)) {
        if (!joined.empty())
            joined += ' ';
        joined += word;
    }
    return to_lower_case(joined);
}

// Searches depth first and returns a copy of the first object whose title matches;
// `normalized_query` must already be normalized. The match is equality, so a title with an added
// subtitle does not count.
std::optional<Json> find_paper_by_title(Json const& value, std::string_view normalized_query) {
    if (Json const* title = member_at(value, "title"); title && title->is_string()) {
        if (normalize_title_text(title->get_ref<std::string const&>()) == normalized_query)
            return value;
    }
    if (value.is_array()) {
        for (Json const& element : value) {
            if (auto found = find_paper_by_title(element, normalized_query))
                return found;
        }
        return std::nullopt;
    }
    // Objects are entered through these three members alone: {"result": {"papers": [...]}} is
    // searched, while a list under another name is not.
    for (char const* name : {"papers", "result", "data"}) {
        if (Json const* inner = member_at(value, name)) {
            if (auto found = find_paper_by_title(*inner, normalized_query))
                return found;
        }
    }
    return std::nullopt;
}

std::optional<Json> find_exact_title_match(Json const& response, std::string_view query) {
    if (result_is_error(response))
        return std::nullopt;
    std::string const normalized = normalize_title_text(query);
    if (Json const* content = member_at(response, {"result", "content"}); content && content->is_array()) {
        for (Json const& item : *content) {
            Json const* text = member_at(item, "text");
            if (!text || !text->is_string())
                continue;
            // Text items often hold prose rather than JSON; those are passed over and the next
            // item is tried.
            auto parsed = parse_json(text->get_ref<std::string const&>(), DuplicateKeys::KeepLast);
            if (!parsed)
                continue;
            if (auto found = find_paper_by_title(*parsed, normalized))
                return found;
        }
    }
    // Reached when no text item held the paper.
    if (Json const* structured = member_at(response, {"result", "structuredContent"}))
        return find_paper_by_title(*structured, normalized);
    return std::nullopt;
}

Result<std::string> validate_call_tool(std::vector<Json> const& catalog, std::string_view router_name,
                                       std::string_view tool_id, Json const& arguments) {
    // The length test comes first, so the index below stays in range. For router "paper-search"
    // (12 characters) the slash must be at index 12 and the name starts at 13; "paper-search/"
    // with nothing after it is refused.
    if (tool_id.size() <= router_name.size() + 1 || !tool_id.starts_with(router_name) ||
        tool_id[router_name.size()] != '/')
        return Error("tool_id must come from search_tools");
    std::string const tool_name(tool_id.substr(router_name.size() + 1));
    if (!arguments.is_object())
        return Error("arguments must be an object");
    Json const* tool = nullptr;
    for (Json const& candidate : catalog) {
        Json const* name = member_at(candidate, "name");
        if (name && name->is_string() && name->get_ref<std::string const&>() == tool_name) {
            tool = &candidate;
            break;
        }
    }
    if (!tool)
        return Error("unknown tool; search again");
    // Checks presence alone: a required argument given as null passes, and types are left to the
    // connector.
    if (Json const* required = member_at(*tool, {"inputSchema", "required"});
        required && required->is_array()) {
        for (Json const& name : *required) {
            if (name.is_string() && !arguments.contains(name.get_ref<std::string const&>()))
                return Error("missing required argument: " + name.get<std::string>());
        }
    }
    return tool_name;
}

// The time limit applies to each request, so with 60 seconds a call that searches twice may wait
// about 120. Once the first answer is in, a failure of the second search falls back to it.
Result<Json> handle_router_tool_call(Json const& id, Json const& arguments, ConnectorLink& link,
                                     std::string const& tool_name, std::chrono::milliseconds time_limit) {
    Json request = Json::object();
    request["jsonrpc"] = "2.0";
    request["id"] = id;
    request["method"] = "tools/call";
    request["params"] = Json::object({{"name", tool_name}, {"arguments", arguments}});
    Json first = TRY(send_connector_request(link, request, id, time_limit));

    Json const* query = member_at(arguments, "query");
    if (tool_name != "search_arxiv" || !query || !query->is_string())
        return first;
    auto const& query_text = query->get_ref<std::string const&>();
    if (!worth_a_quoted_search(query_text) || member_at(first, "error") || result_is_error(first) ||
        find_exact_title_match(first, query_text))
        return first;

    // Edits the request in place, so the other arguments and the id stay as they were, while a
    // max_results from the client is overwritten.
    Json& retry_arguments = request["params"]["arguments"];
    retry_arguments["query"] = "\"" + query_text + "\"";
    retry_arguments["max_results"] = retry_max_results;
    auto second = send_connector_request(link, request, id, time_limit);
    if (!second)
        return first;
    auto paper = find_exact_title_match(*second, query_text);
    if (!paper)
        return first;
    // Reduces the content to the one paper. Any structuredContent left beside it is ignored later,
    // because shape_connector_result prefers content.
    if (Json* result = object_at(*second, "result"); result && result->is_object()) {
        Json item = Json::object({{"type", "text"}, {"text", to_compact_json(*paper)}});
        (*result)["content"] = Json::array({std::move(item)});
    }
    return std::move(*second);
}

// A text item without a string text yields an empty string, which still takes up a line in the
// joined result.
std::string content_item_text(Json const& item) {
    Json const* type = member_at(item, "type");
    if (type && type->is_string() && *type == "text") {
        Json const* text = member_at(item, "text");
        return text && text->is_string() ? text->get<std::string>() : std::string();
    }
    if (type && type->is_string() && *type == "resource") {
        Json const* uri = member_at(item, {"resource", "uri"});
        return uri && uri->is_string() ? "[resource: " + uri->get<std::string>() + "]" : "[resource omitted]";
    }
    return "[non-text content omitted from the model result]";
}

Json shape_connector_result(Json response) {
    Json* result = object_at(response, "result");
    // A JSON-RPC error has no result object and goes to the client unchanged.
    if (!result || !result->is_object())
        return response;
    std::optional<Json> structured;
    if (auto found = result->find("structuredContent"); found != result->end()) {
        // Moved out before the erase, which destroys the member.
        structured = std::move(*found);
        result->erase(found);
    }
    std::vector<std::string> texts;
    if (auto found = result->find("content"); found != result->end()) {
        if (found->is_array()) {
            for (Json const& item : *found)
                texts.push_back(content_item_text(item));
        }
        result->erase(found);
    }
    // Structured data stands in only when there are no content items; a single item with empty
    // text is enough to keep it out.
    if (texts.empty() && structured)
        texts.push_back(to_compact_json(*structured));
    std::string text;
    for (std::size_t index = 0; index < texts.size(); ++index) {
        if (index > 0)
            text += '\n';
        text += texts[index];
    }
    if (character_count(text) > max_result_characters) {
        // The marker counts towards the limit: it has 55 characters, so a text of 20000 keeps its
        // first 15945 and ends at exactly 16000.
        std::size_t const kept = max_result_characters - character_count(truncation_marker);
        text = std::string(first_characters(text, kept)) + std::string(truncation_marker);
    }
    // Erasing yields the next member, so the iterator is advanced by hand only for the one that is
    // kept.
    for (auto member = result->begin(); member != result->end();) {
        if (member.key() == "isError")
            ++member;
        else
            member = result->erase(member);
    }
    (*result)["content"] = Json::array({Json::object({{"type", "text"}, {"text", std::move(text)}})});
    return response;
}

Json answer_call_tool(Json const& id, Json const& request, std::string_view router_name,
                      std::vector<Json> const& catalog, ConnectorLink& link,
                      std::chrono::milliseconds time_limit) {
    Json const* arguments_member = member_at(request, {"params", "arguments"});
    Json const* tool_id = arguments_member ? member_at(*arguments_member, "tool_id") : nullptr;
    Json const* arguments = arguments_member ? member_at(*arguments_member, "arguments") : nullptr;
    // Only the presence of the arguments is tested here; validate_call_tool refuses those that are
    // not an object.
    if (!tool_id || !tool_id->is_string() || !arguments)
        return router_error_result(id, "tool_id and object arguments are required");
    auto tool_name =
        validate_call_tool(catalog, router_name, tool_id->get_ref<std::string const&>(), *arguments);
    if (!tool_name)
        return router_error_result(id, tool_name.error().text());
    auto response = handle_router_tool_call(id, *arguments, link, *tool_name, time_limit);
    if (!response)
        return router_error_result(id, response.error().text());
    return shape_connector_result(std::move(*response));
}

} // namespace tamsu
