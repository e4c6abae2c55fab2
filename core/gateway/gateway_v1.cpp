/*
 * Answers the gateway's own API, one request at a time. The path is split into segments, the
 * active workspace is tested for the agent's routes and a named session's folder is looked up;
 * only then does the method decide, GET through a route table, POST and DELETE through plain
 * conditions. A handler either works on local data, such as runs and artifacts, or relays a
 * request to the agent server with a folder in its query. Because the tests come first, handlers
 * use the session folder they are given as it is. A test that refuses writes the error reply
 * itself, and its caller must return without writing another.
 */
#include "core/gateway/gateway_v1.h"

#include "core/config/model_probe.h"
#include "core/gateway/gateway_files.h"
#include "core/gateway/gateway_folders.h"
#include "core/gateway/gateway_loaded_folders.h"
#include "core/gateway/gateway_pass_through.h"
#include "core/gateway/gateway_upstream.h"
#include "core/provenance/provenance_record.h"
#include "core/runs/run_list_page.h"
#include "core/runs/run_listing.h"
#include "core/runs/run_record.h"
#include "core/runs_index/artifact_files.h"
#include "core/runs_index/artifact_query.h"
#include "core/runs_index/run_query.h"
#include "core/support/path_text.h"
#include "core/support/percent_encoding.h"
#include "core/support/unicode_text.h"
#include "core/web_images/web_image_answer.h"
#include "core/workspace/locations.h"
#include "core/workspace/project_lifecycle.h"
#include "core/workspace/projects.h"
#include "core/workspace/root_scope.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace tamsu {

namespace {

// Keeps empty segments: "" gives one empty segment and "runs/" gives "runs" and "", which is
// therefore not the "runs" route. The result has at least one element, which callers rely on. The
// views point into the given text, which must outlive them.
std::vector<std::string_view> split_segments(std::string_view subpath) {
    std::vector<std::string_view> segments;
    while (true) {
        std::size_t const slash = subpath.find('/');
        segments.push_back(subpath.substr(0, slash));
        if (slash == std::string_view::npos)
            return segments;
        subpath.remove_prefix(slash + 1);
    }
}

void write_json(int socket, Json const& value) {
    write_http_response(socket, 200, json_content_type, to_compact_json(value));
}

bool is_blank(std::string_view text) {
    return trim_white_space(text).empty();
}

QueryPair directory_pair(std::string directory) {
    return std::pair{std::string("directory"), std::move(directory)};
}

// A missing parameter and an empty one look alike through this. Where the difference counts, as
// for the limit in get_runs, the handler calls query_param itself.
std::string text_param(GatewayRequest const& request, std::string_view name) {
    return query_param(request.query, name).value_or("");
}

// The agent server reads a folder's own configuration for any request that works in it.
bool refused_as_untrusted(int socket, AppEnv const& env, std::string const& folder) {
    // Empty text, as active_workspace_text gives when it finds no folder, is not looked up and
    // counts as not refused.
    auto const refusal = folder.empty() ? std::nullopt : untrusted_folder_refusal(env, folder);
    if (refusal)
        write_json_error(socket, refusal->status, refusal->message);
    return refusal.has_value();
}

// A blank directory counts as none, so the session goes to the active workspace. The text is
// returned untrimmed, and create_session trims it before the check.
std::optional<std::string> session_directory(GatewayRequest const& request) {
    auto directory = body_string_field(request.body, "directory");
    if (!directory || is_blank(*directory))
        return std::nullopt;
    return directory;
}

// A folder named in the body is tested here, because route_gateway_v1 leaves such a request out of
// its own test. The active workspace used otherwise has already been tested there.
void create_session(int socket, GatewayRequest const& request, GatewayContext& context) {
    std::string folder;
    if (auto const directory = session_directory(request)) {
        auto checked = check_session_dir(*context.env, trim_white_space(*directory));
        if (!checked)
            return write_json_error(socket, 400, checked.error().text());
        if (refused_as_untrusted(socket, *context.env, *checked))
            return;
        // From here on the resolved path is used and not the client's text, so the agent server is
        // told the same folder that was checked.
        folder = std::move(*checked);
    } else {
        folder = active_workspace_text(*context.env);
    }
    Json body = Json::object();
    // The body is built anew with the title alone; other fields the client sent are not forwarded.
    if (auto const title = body_string_field(request.body, "title"); title && !is_blank(*title))
        body["title"] = std::string(trim_white_space(*title));
    auto const outcome =
        upstream_post_json(*context.env, "/session", directory_pair(folder), to_compact_json(body));
    // The reply is written first, and the windows are told only after a 2xx status. The callback
    // may be unset, so it is tested before the call.
    if (relay_upstream_reply(socket, outcome) && context.on_sessions_changed)
        context.on_sessions_changed();
}

// Builds the agent server's body from single fields instead of forwarding the client's. The text
// must not be blank but is sent as given, with its outer white space; agent, model and variant are
// left out when missing or empty.
void prompt_session(int socket, GatewayRequest const& request, GatewayContext& context, std::string_view id,
                    std::string const& folder) {
    auto const text = body_string_field(request.body, "text");
    if (!text || is_blank(*text))
        return write_json_error(socket, 400, "missing text");
    Json body = Json::object();
    Json part = Json::object();
    part["type"] = "text";
    part["text"] = *text;
    body["parts"] = Json::array({part});
    if (auto const agent = body_string_field(request.body, "agent"); agent && !agent->empty())
        body["agent"] = *agent;
    if (auto const model = body_string_field(request.body, "model"); model && !model->empty()) {
        // A model that cannot be split ends the request here, before anything has been sent to the
        // agent server.
        auto reference = parse_model_ref(*model);
        if (!reference)
            return write_json_error(socket, 400,
                                    "model must be written provider/model, e.g. anthropic/claude-sonnet-4-5");
        body["model"] = std::move(*reference);
    }
    if (auto const variant = body_string_field(request.body, "variant"); variant && !variant->empty())
        body["variant"] = *variant;
    // The id comes from the client's path and is escaped, so that a character such as "?" in it
    // cannot begin the query.
    relay_upstream_reply(socket,
                         upstream_post_json(*context.env, "/session/" + percent_encode(id) + "/prompt_async",
                                            directory_pair(folder), to_compact_json(body)));
}

// Value must convert to Json. The caller chooses the status for a failure: 400 in the artifact
// routes, 502 for a web image.
template <typename Value>
void reply_or_error(int socket, Result<Value> const& result, std::uint16_t error_status) {
    if (!result)
        return write_json_error(socket, error_status, result.error().text());
    write_json(socket, Json(*result));
}

// One GET request as its route's handler sees it; `session_folder` is where the server serves the
// session the path names, checked.
struct GetCall {
    int socket;
    // This and the members below are references to what route_gateway_v1 holds or was given, so a
    // GetCall must not be kept after its handler returns.
    GatewayRequest const& request;
    GatewayContext& context;
    std::vector<std::string_view> const& segments;
    std::string const& session_folder;
};

void relay_in_active_workspace(GetCall const& call, std::string const& upstream_path) {
    AppEnv& env = *call.context.env;
    relay_upstream_reply(call.socket,
                         upstream_get(env, upstream_path, directory_pair(active_workspace_text(env))));
}

void get_whoami(GetCall const& call) {
    Json reply = Json::object();
    reply["mode"] = call.context.auth->read_only() ? "read-only" : "full";
    // Empty text when no active workspace can be found; the reply is still a 200.
    reply["directory"] = active_workspace_text(*call.context.env);
    write_json(call.socket, reply);
}

void get_projects(GetCall const& call) {
    auto const projects = list_projects_core(*call.context.env);
    if (!projects)
        return write_json_error(call.socket, 500, projects.error().text());
    Json list = Json::array();
    for (auto const& project : *projects)
        list.push_back(to_json(project));
    write_json(call.socket, list);
}

void get_zen_models(GetCall const& call) {
    auto const models = fetch_zen_models();
    if (!models)
        return write_json_error(call.socket, 502, models.error().text());
    Json reply = Json::object();
    reply["models"] = *models;
    write_json(call.socket, reply);
}

void get_runs(GetCall const& call) {
    std::optional<std::uint64_t> limit;
    if (auto const text = query_param(call.request.query, "limit")) {
        std::uint64_t value = 0;
        // from_chars skips no white space and takes no sign for an unsigned number, and end must
        // reach the end of the text: "20" passes, while "", "+20", "-1" and "20x" give 400. So
        // does a number too large for 64 bits. Without the parameter, limit stays empty and is
        // passed on like that.
        auto const [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (error != std::errc() || end != text->data() + text->size())
            return write_json_error(call.socket, 400, "invalid limit");
        limit = value;
    }
    auto const cursor = query_param(call.request.query, "cursor");
    auto const workspace = active_workspace_dir(*call.context.env);
    if (!workspace)
        return write_json_error(call.socket, 500, workspace.error().text());
    // The view points into cursor, which therefore has to be a local that outlives this call. A
    // failure here is answered with 400, unlike the 500 for a workspace that cannot be found.
    auto const page = list_workspace_run_page(
        *workspace, limit, cursor ? std::optional<std::string_view>(*cursor) : std::nullopt);
    if (!page)
        return write_json_error(call.socket, 400, page.error().text());
    write_json(call.socket, run_list_page_value(*page));
}

void get_run_log(GetCall const& call) {
    auto const log = read_run_log_file(*call.context.env, text_param(call.request, "hash"));
    if (!log)
        return write_json_error(call.socket, 404, log.error().text());
    write_http_response(call.socket, 200, "text/plain; charset=utf-8", *log);
}

// A runs or artifacts query: its JSON in `q`, its page written straight into the answer.
template <typename Parse, typename Query, typename Write>
void answer_query(GetCall const& call, Parse parse, Query query, Write write) {
    // A missing q is read as the empty object, whereas a q that is present but empty goes to the
    // parser as it is. Text the parser refuses gives 400, and a query that fails afterwards gives
    // 500.
    auto parsed = parse(query_param(call.request.query, "q").value_or("{}"));
    if (!parsed)
        return write_json_error(call.socket, 400, "bad query: " + parsed.error().text());
    // The parsed query is moved away here and must not be read below.
    auto const page = query(*call.context.env, std::move(*parsed));
    if (!page)
        return write_json_error(call.socket, 500, page.error().text());
    std::string body;
    write(*page, body);
    write_http_response(call.socket, 200, json_content_type, body);
}

void get_artifacts_base(GetCall const& call) {
    auto const base = base_workspace_dir(*call.context.env);
    if (!base)
        return write_json_error(call.socket, 500, base.error().text());
    // The reply is a bare JSON string and not an object, as in get_artifact_snapshot.
    write_json(call.socket, Json(platform_string_to_text(*base)));
}

void get_artifact_history(GetCall const& call) {
    auto const records = artifact_history(*call.context.env, text_param(call.request, "workspace"),
                                          text_param(call.request, "path"));
    if (!records)
        return write_json_error(call.socket, 400, records.error().text());
    Json list = Json::array();
    for (auto const& record : *records)
        list.push_back(provenance_record_value(record));
    write_json(call.socket, list);
}

void get_artifact_versions(GetCall const& call) {
    auto const rows = list_artifact_versions(*call.context.env, text_param(call.request, "workspace"),
                                             text_param(call.request, "path"));
    if (!rows)
        return write_json_error(call.socket, 400, rows.error().text());
    write_json(call.socket, artifact_version_rows_value(*rows));
}

void get_artifact_compare(GetCall const& call) {
    auto const version = parse_version_param(query_param(call.request.query, "version"));
    if (!version)
        return write_json_error(call.socket, 400, "invalid version");
    reply_or_error(call.socket,
                   artifact_compare(*call.context.env, text_param(call.request, "workspace"),
                                    text_param(call.request, "path"), *version),
                   400);
}

// An invalid version and a version that cannot be found get the same 404 and text, so the error
// held in saved does not reach the client. get_artifact_compare, in contrast, answers an invalid
// version with 400.
void get_artifact_snapshot(GetCall const& call) {
    auto const version = parse_version_param(query_param(call.request.query, "version"));
    auto const saved = version
                           ? artifact_snapshot_path(*call.context.env, text_param(call.request, "workspace"),
                                                    text_param(call.request, "path"), *version)
                           : Result<std::string>(Error("invalid version"));
    if (!saved)
        return write_json_error(call.socket, 404, "saved version unavailable");
    write_json(call.socket, Json(*saved));
}

void get_artifact_env_lockfile(GetCall const& call) {
    reply_or_error(call.socket,
                   artifact_env_lockfile(*call.context.env, text_param(call.request, "workspace"),
                                         text_param(call.request, "hash")),
                   400);
}

struct GetRoute {
    // Segments joined by "/"; "*" stands for any one segment.
    std::string_view pattern;
    // A plain function pointer, so the lambdas in the table can capture nothing and must take what
    // they need from the call.
    void (*handle)(GetCall const&);
};

// Searched from the top, and the first match is taken. A handler may read segments[1] without a
// test because its pattern has that many segments. Only paths that begin with "sessions/" come
// with a session_folder; for the other routes it is empty.
constexpr std::array get_routes = {
    GetRoute{"whoami", get_whoami},
    GetRoute{"events",
             [](GetCall const& call) {
                 serve_gateway_events(call.socket, call.context, active_workspace_text(*call.context.env));
             }},
    GetRoute{"sessions",
             [](GetCall const& call) { relay_in_active_workspace(call, "/experimental/session"); }},
    GetRoute{"questions", [](GetCall const& call) { relay_in_active_workspace(call, "/question"); }},
    GetRoute{"permissions", [](GetCall const& call) { relay_in_active_workspace(call, "/permission"); }},
    GetRoute{"projects", get_projects},
    GetRoute{"zen-models", get_zen_models},
    GetRoute{"runs", get_runs},
    GetRoute{"runs/log", get_run_log},
    GetRoute{
        "runs/query",
        [](GetCall const& call) { answer_query(call, parse_run_query_text, query_runs, write_run_page); }},
    GetRoute{"artifacts/base", get_artifacts_base},
    GetRoute{"artifacts/query",
             [](GetCall const& call) {
                 answer_query(call, parse_artifact_query_text, query_artifacts, write_artifact_page);
             }},
    GetRoute{"artifacts/history", get_artifact_history},
    GetRoute{"artifacts/versions", get_artifact_versions},
    GetRoute{"artifacts/compare", get_artifact_compare},
    GetRoute{"artifacts/snapshot", get_artifact_snapshot},
    GetRoute{"artifacts/env-lockfile", get_artifact_env_lockfile},
    GetRoute{"web-image",
             [](GetCall const& call) {
                 reply_or_error(call.socket, web_image_answer(text_param(call.request, "url")), 502);
             }},
    GetRoute{
        "fs/list",
        [](GetCall const& call) { list_gateway_dir(call.socket, *call.context.env, call.request.query); }},
    GetRoute{
        "fs/read",
        [](GetCall const& call) { read_gateway_file(call.socket, *call.context.env, call.request.query); }},
    GetRoute{
        "fs/ticket",
        [](GetCall const& call) { issue_gateway_ticket(call.socket, call.context, call.request.query); }},
    GetRoute{"sessions/*/messages",
             [](GetCall const& call) {
                 // Asks in the session's own folder, which may differ from the active workspace
                 // that the "sessions" list is asked for.
                 relay_upstream_reply(
                     call.socket, upstream_get(*call.context.env,
                                               "/session/" + percent_encode(call.segments[1]) + "/message",
                                               directory_pair(call.session_folder)));
             }},
    GetRoute{"sessions/*/status",
             [](GetCall const& call) {
                 session_status(call.socket, *call.context.env, call.segments[1], call.session_folder);
             }},
};

bool route_matches(std::string_view pattern, std::vector<std::string_view> const& segments) {
    auto const wanted = split_segments(pattern);
    return wanted.size() == segments.size() &&
           std::ranges::equal(wanted, segments, [](std::string_view want, std::string_view segment) {
               return want == "*" || want == segment;
           });
}

void route_get(GetCall const& call) {
    auto const route = std::ranges::find_if(get_routes, [&](GetRoute const& candidate) {
        return route_matches(candidate.pattern, call.segments);
    });
    if (route == get_routes.end())
        return write_json_error(call.socket, 404, "not found");
    route->handle(call);
}

// Each condition tests the number of segments before it reads one by index, so a short path cannot
// read past the end. The count must be exact: "sessions/abc/abort/x" falls through to the 404.
void route_post(int socket, GatewayRequest const& request, GatewayContext& context,
                std::vector<std::string_view> const& segments, std::string const& session_folder) {
    AppEnv& env = *context.env;
    if (segments.size() == 1 && segments[0] == "sessions")
        return create_session(socket, request, context);
    if (segments.size() == 1 && segments[0] == "projects") {
        auto const name = body_string_field(request.body, "name");
        if (!name || is_blank(*name))
            return write_json_error(socket, 400, "missing name");
        auto const project = create_project_core(env, trim_white_space(*name));
        if (!project)
            return write_json_error(socket, 400, project.error().text());
        return write_json(socket, to_json(*project));
    }
    if (segments.size() == 3 && segments[0] == "permissions" && segments[2] == "reply") {
        Json body = Json::object();
        // A body without a readable reply becomes "reject", so a malformed request turns the
        // permission down instead of granting it.
        body["reply"] = body_string_field(request.body, "reply").value_or("reject");
        // The cast drops the bool, which lets a function returning void return the call directly.
        return (void)relay_upstream_reply(
            socket, upstream_post_json(env, "/permission/" + percent_encode(segments[1]) + "/reply",
                                       directory_pair(active_workspace_text(env)), to_compact_json(body)));
    }
    // The agent server gets an empty object, whatever body the client sent with the abort.
    if (segments.size() == 3 && segments[0] == "sessions" && segments[2] == "abort")
        return (void)relay_upstream_reply(
            socket, upstream_post_json(env, "/session/" + percent_encode(segments[1]) + "/abort",
                                       directory_pair(session_folder), "{}"));
    if (segments.size() == 3 && segments[0] == "sessions" && segments[2] == "prompt")
        return prompt_session(socket, request, context, segments[1], session_folder);
    write_json_error(socket, 404, "not found");
}

} // namespace

// Reads an optional "+" and one to ten digits: "+7" gives 7, while "", "-1" and "7a" give none, as
// does a missing parameter.
std::optional<std::uint32_t> parse_version_param(std::optional<std::string> const& text) {
    if (!text)
        return std::nullopt;
    std::string_view digits = *text;
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    // The largest 32-bit number, 4294967295, has ten digits. Ten digits always fit the 64-bit sum
    // below, so the range needs testing only once, after the loop, where 4294967296 is refused.
    if (digits.empty() || digits.size() > 10)
        return std::nullopt;
    std::uint64_t number = 0;
    for (char const digit : digits) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    if (number > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

// Splits at the first slash only: "a/b/c" gives the provider "a" and the model "b/c". Both sides
// must hold something, so "a", "a/" and "/b" give none.
std::optional<Json> parse_model_ref(std::string_view text) {
    std::size_t const slash = text.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == text.size())
        return std::nullopt;
    Json reference = Json::object();
    reference["providerID"] = std::string(text.substr(0, slash));
    reference["modelID"] = std::string(text.substr(slash + 1));
    return reference;
}

// Accepts an existing folder that lies in the base workspace or is a project folder, and returns
// its resolved path. Links and ".." are resolved before the comparison, so a link inside the base
// that leads elsewhere is judged by where it leads. A relative text is taken from the process's
// current folder.
Result<std::string> check_session_dir(AppEnv const& env, std::string_view text) {
    std::string const given(text);
    std::error_code error;
    // A null character would cut the path short in the system call, so such text becomes an empty
    // path and is reported as not existing.
    auto const folder = given.find('\0') == std::string::npos
                            ? std::filesystem::canonical(std::filesystem::path(given), error)
                            : std::filesystem::path();
    if (error || folder.empty())
        return Error(given + " does not exist");
    if (!std::filesystem::is_directory(folder, error))
        return Error(given + " is not a folder");
    auto const base = TRY(base_workspace_dir(env));
    // The base is resolved too: if it were reached through a link, its own subfolders would not
    // appear to lie in it.
    auto const canonical_base = std::filesystem::canonical(base, error);
    if (error)
        return Error(error.message());
    if (!path_contains(canonical_base, folder) && !is_project_folder(env, folder))
        return Error("directory is outside the workspace");
    return platform_string_to_text(folder);
}

void route_gateway_v1(int socket, GatewayRequest const& request, GatewayContext& context,
                      std::string_view subpath) {
    auto const segments = split_segments(subpath);
    // These reach the agent server in the active workspace; a new session may name its own folder,
    // which is checked where it is read.
    constexpr std::array agent_routes = {"events", "sessions", "questions", "permissions"};
    // True only for a POST that names a folder that is not blank. Such a session does not use the
    // active workspace, so a refusal of that workspace must not stop it.
    bool const own_folder = request.method == "POST" && segments.size() == 1 && segments[0] == "sessions" &&
                            session_directory(request);
    // Only the first segment is compared, so "permissions/x/reply" and "sessions/x/prompt" are
    // tested as well. split_segments gives at least one segment, so segments[0] exists even for an
    // empty path.
    if (std::ranges::find(agent_routes, segments[0]) != agent_routes.end() && !own_folder &&
        refused_as_untrusted(socket, *context.env, active_workspace_text(*context.env)))
        return;
    // The server serves a session in the folder it stored for it, whatever folder it is told.
    std::string session_folder;
    if (segments[0] == "sessions" && segments.size() >= 2) {
        // An error ends the request with the status it carries. A success may still hold no
        // folder, and then the active workspace, tested above, stands in.
        auto const stored = checked_session_folder(*context.env, segments[1]);
        if (!stored)
            return write_json_error(socket, stored.error().status, stored.error().message);
        session_folder = stored->value_or(active_workspace_text(*context.env));
    }
    if (request.method == "GET")
        return route_get(GetCall{socket, request, context, segments, session_folder});
    if (request.method == "POST")
        return route_post(socket, request, context, segments, session_folder);
    if (request.method == "DELETE" && segments.size() == 2 && segments[0] == "sessions") {
        // upstream_delete takes no query pair, so the directory is joined to the path here. The
        // session id is escaped first, since upstream_request_path leaves the path as it is.
        bool const deleted = relay_upstream_reply(
            socket,
            upstream_delete(*context.env, upstream_request_path("/session/" + percent_encode(segments[1]),
                                                                directory_pair(session_folder))));
        if (deleted && context.on_sessions_changed)
            context.on_sessions_changed();
        return;
    }
    // Reached by methods other than GET, POST and DELETE, and by a DELETE of anything but a single
    // session. The tests above have run by then, so such a request may get their error instead of
    // this 404.
    write_json_error(socket, 404, "not found");
}

} // namespace tamsu
