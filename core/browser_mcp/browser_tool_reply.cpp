/*
 * Builds the replies the proxy gives to tool calls itself, where a failure is an ordinary result
 * with `isError` set, not a JSON-RPC error.
 */
#include "core/browser_mcp/browser_tool_reply.h"

namespace tamsu {

Json make_tool_reply(Json id, Json const& value, ToolOutcome outcome) {
    Json item = Json::object();
    item["type"] = "text";
    // The value travels as JSON text within a string, so the reader has to parse it again.
    item["text"] = to_pretty_json(value);
    Json result = Json::object();
    result["content"] = Json::array({std::move(item)});
    result["isError"] = outcome == ToolOutcome::Failure;
    Json reply = Json::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = std::move(id);
    reply["result"] = std::move(result);
    return reply;
}

Json reply_to_call(Json const& request, Json const& value, ToolOutcome outcome) {
    // A request without an id is answered with a null one.
    Json id = nullptr;
    if (request.is_object() && request.contains("id"))
        id = request.at("id");
    return make_tool_reply(std::move(id), value, outcome);
}

Json tool_error_value(std::string text) {
    Json value = Json::object();
    value["error"] = std::move(text);
    return value;
}

} // namespace tamsu
