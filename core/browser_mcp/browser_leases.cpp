/*
 * Decides what happens to a "tools/call" before agent-browser sees it, and tidies up the tabs of a
 * browser that was just opened. The screening edits the request in place, then answers it locally,
 * lets it through, or lets it through together with a lease whose tabs must be isolated. The relay
 * keeps that lease until the reply arrives and then has the surplus tabs closed. Nothing is
 * remembered between calls: whether a lease has a browser is asked of agent-browser afresh each
 * time.
 */
#include "core/browser_mcp/browser_leases.h"

#include "core/browser_mcp/agent_browser_commands.h"
#include "core/browser_mcp/browser_inventory.h"
#include "core/browser_mcp/browser_tool_catalogue.h"
#include "core/browser_mcp/browser_tool_reply.h"
#include "core/support/unicode_text.h"

namespace tamsu {

char const* const lease_refusal_text =
    "Browser control is not active: the browser-guard plugin did not attach this conversation's lease, so "
    "the "
    "call was refused. The app deploys `browser-guard.ts` into its runtime profile and registers it in the "
    "`plugin` list on every launch. Tell the user to restart the app, and if that does not clear it, to "
    "check "
    "that the config file in the runtime profile (`xdg-config/opencode/opencode.json` or `.jsonc`) still "
    "lists a path ending in `browser-guard.ts`, and that `xdg-data/opencode/log/opencode.log` has no `failed "
    "to load plugin` line. Do not retry the browser; use the built-in fetch and search tools instead.";

namespace {

constexpr std::string_view lease_prefix = "vyd-";
// Counts the prefix too, so at most 124 characters may follow "vyd-".
constexpr std::size_t longest_lease = 128;

// Spells out the ASCII ranges, so the answer depends on no locale and the bytes of a multi-byte
// UTF-8 character are refused.
bool is_lease_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Folds a missing member and one of another type into the empty string, which matches none of the
// tool names.
std::string string_or_empty(Json const* value) {
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

Json local_failure(Json const& request, std::string text) {
    return reply_to_call(request, tool_error_value(std::move(text)), ToolOutcome::Failure);
}

// Keeps one target tab and closes the rest, one agent-browser run for each. With tabs t1, t2
// (active) and t3, t2 stays while t1 and t3 are closed. An empty list is an error, and the first
// close that fails ends the loop.
Result<void> close_other_tabs(std::filesystem::path const& program, std::string_view lease) {
    auto const listing = TRY(run_agent_browser_json(program, tab_list_arguments(lease)));
    auto const* tabs = member_at(listing, {"data", "tabs"});
    if (!tabs || !tabs->is_array())
        return Error("agent-browser returned an invalid tab list");
    Json const* target = nullptr;
    for (auto const& tab : *tabs) {
        if (tab.is_object() && tab.contains("active") && tab.at("active").is_boolean() &&
            tab.at("active").get<bool>()) {
            target = &tab;
            break;
        }
    }
    // No tab is flagged active, so the first one listed becomes the target.
    if (!target && !tabs->empty())
        target = &tabs->front();
    if (!target || !target->is_object() || !target->contains("tabId") || !target->at("tabId").is_string())
        return Error("new browser has no target tab");
    // Refers into `listing`, a snapshot that closing tabs does not change, so the loop can go on
    // using it.
    auto const& target_id = target->at("tabId").get_ref<std::string const&>();
    for (auto const& tab : *tabs) {
        // Without a string id there is nothing to name in the close command.
        if (!tab.is_object() || !tab.contains("tabId") || !tab.at("tabId").is_string())
            continue;
        auto const& id = tab.at("tabId").get_ref<std::string const&>();
        if (id != target_id)
            TRY(run_agent_browser_json(program, tab_close_arguments(lease, id)));
    }
    return {};
}

} // namespace

bool is_valid_lease(std::string_view text) {
    if (text.size() < lease_prefix.size() || text.size() > longest_lease || !text.starts_with(lease_prefix))
        return false;
    for (char const c : text)
        if (!is_lease_character(c))
            return false;
    return true;
}

Result<bool> lease_has_browser(std::filesystem::path const& program, std::string_view lease) {
    auto const listing = TRY(run_agent_browser_json(program, session_list_arguments()));
    auto const* sessions = member_at(listing, {"data", "sessions"});
    // A listing of an unexpected shape counts as "no browser"; only a failed run is passed on as
    // an error.
    if (!sessions || !sessions->is_array())
        return false;
    for (auto const& session : *sessions)
        if (session.is_string() && session.get_ref<std::string const&>() == lease)
            return true;
    return false;
}

// The order of the checks matters. Arguments are stripped first, so whatever is forwarded later
// has been stripped; the two tools that need no lease come next; agent-browser is asked about the
// lease only once that lease has the right form.
CallScreening screen_tool_call(std::filesystem::path const& program, Json& request) {
    auto const name = string_or_empty(member_at(request, {"params", "name"}));
    auto* params = object_at(request, "params");
    auto* arguments = params ? object_at(*params, "arguments") : nullptr;
    if (arguments) {
        // `session` stays because the lease is read from it below and travels on with the call.
        for (auto const property : removed_schema_properties)
            if (property != "session")
                remove_member_last_takes_place(*arguments, property);
        // Only the close tool loses "all"; an argument of that name is left alone for other tools.
        if (name == close_tool_name)
            remove_member_last_takes_place(*arguments, "all");
    }

    if (name == inventory_tool_name)
        return {browser_inventory(program, request), {}};
    if (name == "agent_browser_tools_profiles")
        return {};

    std::optional<std::string> lease;
    if (arguments && arguments->contains("session") && arguments->at("session").is_string())
        lease = arguments->at("session").get<std::string>();
    if (!lease || !is_valid_lease(*lease))
        return {local_failure(request, lease_refusal_text), {}};

    auto const open = lease_has_browser(program, *lease);
    if (!open)
        return {local_failure(request, "could not inspect browser ownership: " + open.error().text()), {}};

    // A URL of nothing but white space counts as none.
    bool has_url = false;
    if (arguments && arguments->contains("url") && arguments->at("url").is_string())
        has_url = !trim_white_space(arguments->at("url").get_ref<std::string const&>()).empty();

    // Tested before looking at `*open`, so an open without a URL is refused whether or not the
    // browser exists.
    if (name == open_tool_name && !has_url)
        return {
            local_failure(request,
                          "open requires a target URL; use browser inventory to inspect an existing lease"),
            {}};
    // The lease already has a browser. No lease is handed back, so a further open does not close
    // the tabs the conversation has gathered.
    if (*open)
        return {};
    // The only path that asks for isolation: this call is about to bring the browser up.
    if (name == open_tool_name)
        return {{}, lease};
    // Reading a given URL is let through without a browser, and no isolation follows.
    if (name == "agent_browser_read" && has_url)
        return {};
    // Closing what is not open succeeds, so repeating a close does no harm.
    if (name == close_tool_name) {
        Json released = Json::object();
        released["released"] = true;
        released["alreadyClosed"] = true;
        return {reply_to_call(request, released, ToolOutcome::Success), {}};
    }
    return {local_failure(request,
                          "this conversation has no open browser; call browser inventory, then open a "
                          "target URL"),
            {}};
}

// An empty result means the tabs are isolated and the child's own reply stands.
std::optional<Json> isolate_new_browser_tabs(std::filesystem::path const& program, std::string_view lease,
                                             Json const& request_id) {
    auto const isolated = close_other_tabs(program, lease);
    if (isolated)
        return std::nullopt;
    // The browser came up on a copied profile whose tabs we could not close: it must not stay
    // open with pages the conversation did not ask for.
    (void)run_agent_browser_json(program, browser_close_arguments(lease));
    Json value = Json::object();
    value["error"] = "could not isolate copied profile tabs: " + isolated.error().text();
    value["browserClosed"] = true;
    return make_tool_reply(request_id, value, ToolOutcome::Failure);
}

} // namespace tamsu
