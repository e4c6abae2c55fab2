/*
 * Tells a client whether an agent session is still producing an answer. The session's messages are
 * fetched from the agent server, and the last one alone decides the reply: is_working judges it,
 * and its role and error go out beside the message count. A failed fetch or a status outside 2xx
 * ends in an error reply instead.
 */
#include "core/gateway/gateway_upstream.h"
#include "core/gateway/gateway_v1.h"
#include "core/runtime/agent_runtime.h"
#include "core/support/percent_encoding.h"

namespace tamsu {

namespace {

// True for an assistant message with a creation time, no completion time and no error. With
// `start_bound` 1000, one created at 900 is not working, since it predates the running server;
// without a bound its age is not checked.
bool is_working(Json const& record, std::optional<std::uint64_t> start_bound) {
    Json const* role = member_at(record, "role");
    if (role == nullptr || !role->is_string() || role->get<std::string>() != "assistant")
        return false;
    if (Json const* error = member_at(record, "error"); error != nullptr && !error->is_null())
        return false;
    Json const* time = member_at(record, "time");
    if (time == nullptr || !time->is_object() || time->contains("completed"))
        return false;
    Json const* created = member_at(*time, "created");
    // A negative time is refused because, read as unsigned, it would become huge and pass the
    // bound.
    if (created == nullptr || !(created->is_number_unsigned() ||
                                (created->is_number_integer() && created->get<std::int64_t>() >= 0)))
        return false;
    return !start_bound || created->get<std::uint64_t>() >= *start_bound;
}

} // namespace

void session_status(int socket, AppEnv& env, std::string_view session_id, std::string const& directory) {
    auto const outcome = upstream_get(env, "/session/" + percent_encode(session_id) + "/message",
                                      std::pair{std::string("directory"), directory});
    if (!outcome)
        return write_json_error(socket, 502, "upstream: " + outcome.error().text());
    if (outcome->status < 200 || outcome->status > 299)
        return write_json_error(socket, outcome->status, "session not found");
    // A body that is no JSON array leaves this empty, so the reply is idle with 0 messages and
    // null role and error.
    Json messages = Json::array();
    if (auto parsed = parse_json(outcome->body, DuplicateKeys::KeepLast); parsed && parsed->is_array())
        messages = std::move(*parsed);

    Json reply = Json::object();
    bool working = false;
    Json last_role = nullptr;
    Json last_error = nullptr;
    if (!messages.empty()) {
        Json const& last = messages.back();
        // The fields may stand under "info" or directly in the message.
        Json const* info = member_at(last, "info");
        Json const& record = info != nullptr ? *info : last;
        std::optional<std::uint64_t> bound;
        if (auto const started = runtime_started_at_ms(env))
            bound = *started;
        working = is_working(record, bound);
        if (Json const* role = member_at(record, "role"); role != nullptr && role->is_string())
            last_role = *role;
        if (Json const* error = member_at(record, "error"); error != nullptr && !error->is_null())
            last_error = *error;
    }
    reply["status"] = working ? "working" : "idle";
    reply["messages"] = messages.size();
    reply["lastRole"] = last_role;
    reply["lastError"] = last_error;
    write_http_response(socket, 200, json_content_type, to_compact_json(reply));
}

} // namespace tamsu
