/*
 * Turns the child's "tools/list" reply into the catalogue the agent sees. Hidden tools are dropped
 * first, then the schema and description of each remaining tool are rewritten, and last the
 * proxy's own inventory tool is added. Everything is edited in place, and parts of an unexpected
 * shape are passed over rather than reported. Call screening uses the same property list and
 * removal function, so the schemas shown and the arguments let through stay in step.
 */
#include "core/browser_mcp/browser_tool_catalogue.h"

#include <algorithm>

namespace tamsu {

namespace {

constexpr std::array<std::string_view, 9> hidden_tools{
    "agent_browser_batch",      "agent_browser_session",      "agent_browser_connect",
    "agent_browser_profiles",   "agent_browser_session_id",   "agent_browser_plugin_add",
    "agent_browser_plugin_run", "agent_browser_session_list", "agent_browser_session_info"};

// Starts with a space because it is appended directly to a tool's description.
constexpr char const* lease_sentence = " Uses only the browser lease owned by the current conversation.";

constexpr char const* escalation_note =
    "Escalation only: try the built-in fetch and search tools, and CLI tools like `gh` or `curl`, before "
    "this "
    "\u2014 a browser is for pages that genuinely need one (JavaScript rendering, a signed-in session, "
    "interaction, a screenshot).";

constexpr char const* inventory_description =
    "Inspect the current conversation's managed browser and tabs before deciding whether to open, reuse, or "
    "close it. Other conversations are reported without URLs or titles. Browsers opened by the user outside "
    "Tamsu are never inspected or controlled.";

template <std::size_t N> bool is_one_of(std::array<std::string_view, N> const& names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

// Must agree with the removals in `rewrite_tool`: a name left in `required` but gone from
// `properties` would demand an argument the agent cannot see.
bool is_removed_for(std::string_view property, std::string_view tool_name) {
    return is_one_of(removed_schema_properties, property) ||
           (tool_name == close_tool_name && property == "all");
}

// The view points into the object's own string, so it holds only until that member is changed or
// destroyed. A missing or non-string member gives an empty view.
std::string_view string_member(Json const& object, char const* key) {
    if (!object.is_object())
        return {};
    auto const found = object.find(key);
    if (found == object.end() || !found->is_string())
        return {};
    return found->get_ref<std::string const&>();
}

// Describes a tool without arguments: no properties, and no additional ones allowed.
Json inventory_tool() {
    Json schema = Json::object();
    schema["type"] = "object";
    schema["properties"] = Json::object();
    schema["additionalProperties"] = false;
    Json annotations = Json::object();
    annotations["readOnlyHint"] = true;
    Json tool = Json::object();
    tool["name"] = inventory_tool_name;
    tool["title"] = "Browser resources";
    tool["description"] = inventory_description;
    tool["inputSchema"] = std::move(schema);
    tool["annotations"] = std::move(annotations);
    return tool;
}

void rewrite_tool(Json& tool) {
    if (!tool.is_object())
        return;
    std::string const name(string_member(tool, "name"));
    if (auto* schema = object_at(tool, "inputSchema")) {
        if (auto* properties = object_at(*schema, "properties")) {
            for (auto const property : removed_schema_properties)
                remove_member_last_takes_place(*properties, property);
            if (name == close_tool_name)
                remove_member_last_takes_place(*properties, "all");
        }
        // May leave an empty array, which requires nothing.
        auto const required = schema->find("required");
        if (required != schema->end() && required->is_array())
            drop_removed_required(*required, name);
    }
    auto const description = tool.find("description");
    // A tool without a description gets none. For the open tool, "Open a page." becomes the
    // escalation note, a space, "Open a page." and the lease sentence; a description that is not a
    // string is replaced by the added text alone.
    if (description != tool.end()) {
        std::string text = name == open_tool_name ? std::string(escalation_note) + " " : std::string();
        if (description->is_string())
            text += description->get_ref<std::string const&>();
        text += lease_sentence;
        *description = std::move(text);
    }
}

} // namespace

// Removing b from {a, b, c, d} gives {a, d, c}: d moves into the gap, while a and c keep their
// order.
bool remove_member_last_takes_place(Json& object, std::string_view name) {
    if (!object.is_object())
        return false;
    std::string const key_name(name);
    if (!object.contains(key_name))
        return false;
    std::string const last_key = (--object.end()).key();
    // The last member has nothing to put in its place. Without this case the loop below would
    // insert it again under its own key.
    if (last_key == key_name) {
        object.erase(last_key);
        return true;
    }
    Json rebuilt = Json::object();
    // Taken out before the loop, which skips the last key and so never reads the value left behind
    // by the move.
    Json last = std::move(object.back());
    for (auto& [key, value] : object.items()) {
        if (key == key_name)
            rebuilt[last_key] = std::move(last);
        else if (key != last_key)
            rebuilt[key] = std::move(value);
    }
    object = std::move(rebuilt);
    return true;
}

// A tool without a string name cannot match and is kept. The kept ones stay in order.
void drop_hidden_tools(Json& tools) {
    if (!tools.is_array())
        return;
    Json kept = Json::array();
    for (auto& tool : tools) {
        auto const it = tool.is_object() ? tool.find("name") : tool.end();
        bool const hidden = tool.is_object() && it != tool.end() && it->is_string() &&
                            is_one_of(hidden_tools, it->get_ref<std::string const&>());
        if (!hidden)
            kept.push_back(std::move(tool));
    }
    tools = std::move(kept);
}

// Entries that are not strings are kept as they are.
void drop_removed_required(Json& required, std::string_view tool_name) {
    if (!required.is_array())
        return;
    Json kept = Json::array();
    for (auto& entry : required) {
        if (entry.is_string() && is_removed_for(entry.get_ref<std::string const&>(), tool_name))
            continue;
        kept.push_back(std::move(entry));
    }
    required = std::move(kept);
}

// A reply without a tools array, such as an error, is left untouched.
void rewrite_tool_catalogue(Json const& request, Json& reply) {
    auto* result = object_at(reply, "result");
    if (!result)
        return;
    auto const tools = result->find("tools");
    if (tools == result->end() || !tools->is_array())
        return;
    drop_hidden_tools(*tools);
    bool has_inventory = false;
    for (auto& tool : *tools) {
        rewrite_tool(tool);
        // The child already lists a tool of this name, so a second one must not be added.
        if (string_member(tool, "name") == inventory_tool_name)
            has_inventory = true;
    }
    // A cursor asks for a later page. The inventory tool is added only to a request without one,
    // so a catalogue read page by page names it once.
    auto const params = request.is_object() ? request.find("params") : request.end();
    bool const has_cursor =
        request.is_object() && params != request.end() && params->is_object() && params->contains("cursor");
    if (!has_cursor && !has_inventory)
        tools->push_back(inventory_tool());
}

} // namespace tamsu
