/*
 * Answers a tool call with an inventory of the open agent-browser sessions, seen from the
 * conversation whose lease the request carries. The lease is taken from the request and checked,
 * the sessions are listed and sorted into own, other managed and legacy, and tabs are fetched for
 * the own session alone. Other sessions appear in the answer only as counts, never by name. An
 * error at any of these steps becomes a failure reply to the same request.
 */
#include "core/browser_mcp/browser_inventory.h"

#include "core/browser_mcp/agent_browser_commands.h"
#include "core/browser_mcp/browser_leases.h"
#include "core/browser_mcp/browser_tool_reply.h"

#include <cstdint>

namespace tamsu {

namespace {

struct SessionCounts {
    bool open = false;
    std::uint64_t other_managed = 0;
    std::uint64_t legacy = 0;
};

// Reads params.arguments.session. Each level is checked before at() is used, since at() throws on
// a missing key; a wrong shape at any level gives nullopt, which is refused like an invalid lease.
std::optional<std::string> call_lease(Json const& request) {
    if (!request.is_object() || !request.contains("params"))
        return std::nullopt;
    auto const& params = request.at("params");
    if (!params.is_object() || !params.contains("arguments"))
        return std::nullopt;
    auto const& arguments = params.at("arguments");
    if (!arguments.is_object() || !arguments.contains("session") || !arguments.at("session").is_string())
        return std::nullopt;
    return arguments.at("session").get<std::string>();
}

Json policy() {
    Json external = Json::object();
    external["managed"] = false;
    external["inspected"] = false;
    external["action"] = "never attach, navigate, or close";
    Json others = Json::object();
    others["detailsVisible"] = false;
    others["action"] = "leave untouched; their owner or idle/app-exit cleanup reclaims them";
    Json value = Json::object();
    value["externalUserBrowsers"] = std::move(external);
    value["otherConversations"] = std::move(others);
    return value;
}

// browserOpen, canReuse, canClose and both action texts for the current conversation follow
// counts.open, so they cannot contradict each other. The permissions for other and legacy sessions
// are fixed at false whatever the counts are.
Json inventory_value(SessionCounts const& counts, Json tabs) {
    Json current = Json::object();
    current["browserOpen"] = counts.open;
    current["owner"] = "current_conversation";
    current["canReuse"] = counts.open;
    current["canClose"] = counts.open;
    current["tabs"] = std::move(tabs);
    current["recommendedAction"] = counts.open ? "reuse current browser and existing tab when suitable"
                                               : "open one browser; the lease will be assigned automatically";
    current["finishAction"] =
        counts.open ? "close the current browser after the task unless the user asks to keep it open"
                    : "nothing to reclaim";
    Json others = Json::object();
    others["openBrowserCount"] = counts.other_managed;
    others["owner"] = "other_conversations";
    others["canInspectTabs"] = false;
    others["canReuse"] = false;
    others["canClose"] = false;
    Json legacy = Json::object();
    legacy["openBrowserCount"] = counts.legacy;
    legacy["canReuse"] = false;
    legacy["canCloseFromConversation"] = false;
    legacy["cleanup"] = "idle timeout or app exit";
    Json value = Json::object();
    value["policy"] = policy();
    value["currentConversation"] = std::move(current);
    value["otherManagedResources"] = std::move(others);
    value["legacyManagedResources"] = std::move(legacy);
    return value;
}

Result<Json> inventory(std::filesystem::path const& program, Json const& request) {
    auto const lease = call_lease(request);
    if (!lease || !is_valid_lease(*lease))
        return Error(lease_refusal_text);
    // The listing must stay alive through the loop, because sessions points into it.
    auto const listing = TRY(run_agent_browser_json(program, session_list_arguments()));
    auto const* sessions = member_at(listing, {"data", "sessions"});
    if (!sessions || !sessions->is_array())
        return Error("agent-browser returned an invalid session list");
    SessionCounts counts;
    for (auto const& session : *sessions) {
        if (!session.is_string())
            continue;
        auto const& name = session.get_ref<std::string const&>();
        // The own lease is compared first, so that it is not counted among the others when it
        // starts with vyd- itself. With the lease vyd-a, the sessions vyd-a, vyd-b and old give
        // open = true, other_managed = 1 and legacy = 1.
        if (name == *lease)
            counts.open = true;
        else if (name.size() >= 4 && name.starts_with("vyd-"))
            ++counts.other_managed;
        else
            ++counts.legacy;
    }
    // Stays null when the conversation has no open browser, or when the answer has no data.tabs. A
    // tab command that fails ends the whole inventory with its error instead.
    Json tabs = nullptr;
    if (counts.open) {
        auto const tab_listing = TRY(run_agent_browser_json(program, tab_list_arguments(*lease)));
        if (auto const* listed = member_at(tab_listing, {"data", "tabs"}))
            tabs = *listed;
    }
    return inventory_value(counts, std::move(tabs));
}

} // namespace

Json browser_inventory(std::filesystem::path const& program, Json const& request) {
    auto value = inventory(program, request);
    if (!value)
        return reply_to_call(request, tool_error_value(value.error().text()), ToolOutcome::Failure);
    return reply_to_call(request, *value, ToolOutcome::Success);
}

} // namespace tamsu
