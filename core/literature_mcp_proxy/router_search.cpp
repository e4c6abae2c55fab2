/*
 * Puts two tools, search_tools and call_tool, in front of a larger tool catalog and answers the
 * searches itself. A search enters at answer_search_tools, which turns the query into lower-case
 * tokens, scores each catalog tool against them by substring, ranks the hits and returns them as
 * JSON text inside a JSON-RPC result. Catalog entries are read leniently: a field that is missing
 * or of the wrong type is left out or replaced by a default, and a tool without a string name is
 * passed over. Nothing is kept between calls, so results depend on the arguments alone.
 */
#include "core/literature_mcp_proxy/router_search.h"

#include "core/json_rpc/json_rpc_messages.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

#include <algorithm>
#include <array>

namespace tamsu {

namespace {

constexpr std::size_t max_search_hits = 8;
constexpr std::size_t max_hinted_arguments = 20;
constexpr std::size_t tool_description_characters = 160;
constexpr std::size_t argument_description_characters = 100;
constexpr std::size_t hinted_enum_values = 8;
constexpr std::size_t tool_list_bytes = 700;

// Changes only the wording of the tool descriptions. The tool ids made in summarize_tool_hints
// keep the router name as given.
std::string display_name(std::string_view router_name) {
    return router_name == "paper-search" ? "literature" : std::string(router_name);
}

std::string tool_list_suffix(std::vector<Json> const& catalog) {
    std::string names;
    for (Json const& tool : catalog) {
        Json const* name = member_at(tool, "name");
        if (!name || !name->is_string())
            continue;
        auto const& text = name->get_ref<std::string const&>();
        // The separator still to be added is not counted: with 690 bytes held, a 10-byte name
        // passes, as 700 is not above the limit, and the list grows to 702. The first name that
        // does not fit ends the list, even if a later one is shorter.
        if (names.size() + text.size() > tool_list_bytes) {
            names += ", \u2026";
            break;
        }
        if (!names.empty())
            names += ", ";
        names += text;
    }
    return names.empty() ? std::string() : " Its tools: " + names + ".";
}

// A direct "type" is passed on as it stands, so it may be an array of types. Otherwise the first
// anyOf choice with a type other than "null" decides: choices of null, then integer, give
// "integer".
Json argument_type(Json const& property) {
    if (Json const* type = member_at(property, "type"))
        return *type;
    if (Json const* any_of = member_at(property, "anyOf"); any_of && any_of->is_array()) {
        for (Json const& choice : *any_of) {
            Json const* type = member_at(choice, "type");
            if (type && !(type->is_string() && *type == "null"))
                return *type;
        }
    }
    return "unknown";
}

Json argument_hint(Json const& property) {
    Json hint = Json::object();
    hint["type"] = argument_type(property);
    if (Json const* description = member_at(property, "description"); description && description->is_string())
        hint["description"] = std::string(
            first_characters(description->get_ref<std::string const&>(), argument_description_characters));
    if (Json const* values = member_at(property, "enum"); values && values->is_array())
        hint["enum"] =
            Json(values->begin(),
                 values->begin() + static_cast<std::ptrdiff_t>(std::min(values->size(), hinted_enum_values)));
    return hint;
}

Json argument_hints(Json const& tool) {
    Json hints = Json::object();
    Json const* properties = member_at(tool, {"inputSchema", "properties"});
    if (!properties || !properties->is_object())
        return hints;
    std::size_t count = 0;
    for (auto const& [name, property] : properties->items()) {
        // The old count is compared, so 20 arguments get a hint and the loop stops on reaching the
        // 21st.
        if (count++ == max_hinted_arguments)
            break;
        hints[name] = argument_hint(property);
    }
    return hints;
}

} // namespace

Json router_text_result(Json const& id, Json const& value, bool is_error) {
    Json item = Json::object();
    item["type"] = "text";
    // The value travels as a string, so the client has to parse the text once more to get at the
    // JSON.
    item["text"] = to_compact_json(value);
    Json result = Json::object();
    result["content"] = Json::array({std::move(item)});
    result["isError"] = is_error;
    Json response = Json::object();
    response["jsonrpc"] = "2.0";
    response["id"] = id;
    response["result"] = std::move(result);
    return response;
}

// The failure goes out as an ordinary JSON-RPC result with isError set, not as a JSON-RPC error
// member.
Json router_error_result(Json const& id, std::string_view text) {
    Json error = Json::object();
    error["error"] = text;
    return router_text_result(id, error, true);
}

Json router_tool_catalog(std::string_view router_name, std::vector<Json> const& catalog) {
    std::string const shown = display_name(router_name);

    Json query = Json::object();
    query["type"] = "string";
    query["description"] = "Task, source, or paper identifier to find a tool for";
    Json search_schema = Json::object();
    search_schema["type"] = "object";
    search_schema["properties"] = Json::object({{"query", std::move(query)}});
    search_schema["required"] = Json::array({"query"});
    search_schema["additionalProperties"] = false;
    Json search = Json::object();
    search["name"] = "search_tools";
    search["description"] = "Find a " + shown +
                            " tool by task or source. Returns matching tool IDs and short argument hints; "
                            "call_tool runs the selected one." +
                            tool_list_suffix(catalog);
    search["inputSchema"] = std::move(search_schema);
    search["annotations"] = Json::object({{"readOnlyHint", true}});

    Json call_properties = Json::object();
    call_properties["tool_id"] = Json::object({{"type", "string"}});
    call_properties["arguments"] = Json::object({{"type", "object"}});
    Json call_schema = Json::object();
    call_schema["type"] = "object";
    call_schema["properties"] = std::move(call_properties);
    call_schema["required"] = Json::array({"tool_id", "arguments"});
    call_schema["additionalProperties"] = false;
    Json call = Json::object();
    call["name"] = "call_tool";
    call["description"] = "Call one " + shown +
                          " tool returned by search_tools. Its arguments must match the selected "
                          "tool's hints.";
    call["inputSchema"] = std::move(call_schema);

    return Json::array({std::move(search), std::move(call)});
}

// Sizes are in bytes. The stop words all have four letters, so a longer word needs no lookup:
// "rna" is dropped for its length, "with" as a stop word, and "gene" is kept.
bool keep_search_word(std::string_view word) {
    static constexpr std::array<std::string_view, 5> stop_words = {"need", "with", "from", "that", "this"};
    if (word.size() < 4)
        return false;
    return word.size() > 4 || std::find(stop_words.begin(), stop_words.end(), word) == stop_words.end();
}

std::vector<std::string> query_tokens(std::string_view query) {
    std::vector<std::string> tokens;
    for (std::string_view const word : split_at_white_space(query)) {
        std::string lowered = to_lower_case(word);
        if (keep_search_word(lowered))
            tokens.push_back(std::move(lowered));
    }
    return tokens;
}

std::optional<ScoredHit> summarize_tool_hints(std::vector<std::string> const& tokens,
                                              std::string_view router_name, Json const& tool) {
    Json const* name = member_at(tool, "name");
    if (!name || !name->is_string())
        return std::nullopt;
    auto const& tool_name = name->get_ref<std::string const&>();
    Json const* description = member_at(tool, "description");
    std::string const description_text =
        description && description->is_string() ? description->get<std::string>() : std::string();
    std::string const lowered_name = to_lower_case(tool_name);
    std::string const lowered_description = to_lower_case(description_text);

    std::uint64_t score = 0;
    // A token counts once per tool, 3 in the name or else 1 in the description, but a token
    // repeated in the query counts again. For "paper" and "author", a tool search_papers described
    // as "Find by author" scores 3 + 1 = 4.
    for (std::string const& token : tokens) {
        if (lowered_name.find(token) != std::string::npos)
            score += 3;
        else if (lowered_description.find(token) != std::string::npos)
            score += 1;
    }
    // A search_ tool stays in with score 0, as something to offer when no tool matches.
    // rank_search_hits drops it again as soon as another hit scores.
    if (score == 0 && !tool_name.starts_with("search_"))
        return std::nullopt;

    Json entry = Json::object();
    // The router name is put in front, as in "paper-search/search_papers".
    entry["tool_id"] = std::string(router_name) + "/" + tool_name;
    entry["description"] = std::string(first_characters(description_text, tool_description_characters));
    Json const* required = member_at(tool, {"inputSchema", "required"});
    entry["required"] = required ? *required : Json::array();
    entry["arguments"] = argument_hints(tool);
    return ScoredHit{score, std::move(entry)};
}

std::vector<Json> rank_search_hits(std::vector<ScoredHit> hits) {
    bool const any_match = std::ranges::any_of(hits, [](ScoredHit const& hit) { return hit.score > 0; });
    // Zero scores go only if something matched; otherwise the search_ tools would vanish too and
    // the answer would be empty.
    if (any_match)
        std::erase_if(hits, [](ScoredHit const& hit) { return hit.score == 0; });
    // The sort must be stable to keep ties in catalog order: scores 0, 3, 1, 3 become 3, 3, 1,
    // with the earlier 3 first.
    std::ranges::stable_sort(hits, std::ranges::greater{}, &ScoredHit::score);
    std::vector<Json> entries;
    for (std::size_t index = 0; index < hits.size() && index < max_search_hits; ++index)
        entries.push_back(std::move(hits[index].entry));
    return entries;
}

Json answer_search_tools(Json const& id, Json const& request, std::string_view router_name,
                         std::vector<Json> const& catalog) {
    Json const* params = member_at(request, "params");
    Json const* arguments = params ? member_at(*params, "arguments") : nullptr;
    Json const* query = arguments ? member_at(*arguments, "query") : nullptr;
    if (!query || !query->is_string() || trim_white_space(query->get_ref<std::string const&>()).empty())
        return router_error_result(id, "query must be a non-empty string");
    // A query of short words only, such as "rna", passes the check above but yields no tokens.
    // Each tool then scores 0 and the search_ tools are the answer; with none of those, it is an
    // empty array and still no error.
    std::vector<std::string> const tokens = query_tokens(query->get_ref<std::string const&>());
    std::vector<ScoredHit> hits;
    for (Json const& tool : catalog) {
        if (auto hit = summarize_tool_hints(tokens, router_name, tool))
            hits.push_back(std::move(*hit));
    }
    std::vector<Json> entries = rank_search_hits(std::move(hits));
    return router_text_result(id, Json(std::move(entries)), false);
}

} // namespace tamsu
