#include "core/gateway/gateway_pass_through.h"

#include "core/gateway/event_redaction.h"
#include "core/gateway/gateway_agent_routes.h"
#include "core/gateway/gateway_auth.h"
#include "core/gateway/gateway_folders.h"
#include "core/gateway/gateway_loaded_folders.h"
#include "core/gateway/gateway_redaction.h"
#include "core/gateway/gateway_upstream.h"
#include "core/gateway/json_redactor.h"
#include "core/gateway/upstream_connection.h"
#include "core/gateway/upstream_stream.h"
#include "core/runtime/agent_runtime.h"
#include "core/support/ascii_text.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <utility>

namespace tamsu {

namespace {

using Clock = std::chrono::steady_clock;

// The longest token (a string) of a JSON answer held to be redacted; one longer ends the answer.
constexpr std::size_t max_redacted_token = 32 * 1024 * 1024;
// A client that takes nothing for this long loses its relay.
constexpr std::chrono::seconds client_stall_limit{30};
// How often a relay waiting on a slow client looks at the gateway's stop and token.
constexpr int send_poll_ms = 100;
// What the HTTP client reads from the agent server at once: large answers pass in fewer, larger
// sends, while a relay's memory stays bounded.
constexpr long relay_buffer_bytes = 256 * 1024;
// How long an agent server that sends nothing keeps a relay: the folder's own event stream, and
// any other answer.
constexpr std::chrono::seconds folder_events_idle_limit{30};
constexpr std::chrono::seconds answer_idle_limit{120};
// Enough of a refusal's body to show; the rest is dropped.
constexpr std::size_t max_refusal_text = 4096;

enum class Ending { None, Stopped, Renewed, ClientGone, TooLong, NotRedactable };

struct StreamedAnswer {
    int socket = -1;
    GatewayContext* context = nullptr;
    std::uint64_t generation = 0;
    CURL* handle = nullptr;
    Clock::time_point deadline;
    // An answer redacted as it passes: a configuration answer always, another one when it turns
    // out to be JSON.
    bool redact = false;
    bool redact_json = false;
    std::optional<JsonRedactor> redactor;
    // Whether any byte went to the client yet. A redacted answer's head waits in `pending` for the
    // first redacted bytes, so that one that turns out to be no JSON can still be answered whole.
    bool sent_any = false;
    std::size_t held_head = 0;
    std::optional<std::string> content_type;
    // The methods a 405 answer names.
    std::optional<std::string> allow;
    bool head_taken = false;
    // The head and body bytes, held until the end of the HTTP client's turn (or until they fill a
    // read buffer): it hands over each read in pieces of 16 KiB, and a send per piece would wake
    // the client, and cost a call, sixteen times per read.
    std::string pending;
    bool event_stream = false;
    Ending ending = Ending::None;
};

std::uint16_t answer_status(CURL* handle) {
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return static_cast<std::uint16_t>(status);
}

std::string answer_content_type(StreamedAnswer const& answer) {
    if (answer.content_type && is_visible_header_text(*answer.content_type))
        return *answer.content_type;
    return "application/json";
}

Ending ending_now(StreamedAnswer const& answer) {
    GatewayContext const& context = *answer.context;
    if (context.stop.load())
        return Ending::Stopped;
    if (context.auth->generation() != answer.generation)
        return Ending::Renewed;
    if (client_went_away(answer.socket))
        return Ending::ClientGone;
    if (!answer.event_stream && Clock::now() >= answer.deadline)
        return Ending::TooLong;
    return Ending::None;
}

// Sends while the client takes the bytes; a client that stalls waits in short polls, so that a stop
// or a renewal ends the relay without waiting for it.
bool send_to_client(StreamedAnswer& answer, std::string_view bytes) {
    auto stalled_since = Clock::now();
    while (!bytes.empty()) {
        ssize_t const sent = ::send(answer.socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            stalled_since = Clock::now();
            continue;
        }
        if (sent < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            answer.ending = Ending::ClientGone;
            return false;
        }
        if ((answer.ending = ending_now(answer)) != Ending::None)
            return false;
        if (Clock::now() - stalled_since >= client_stall_limit) {
            answer.ending = Ending::ClientGone;
            return false;
        }
        pollfd wanted{answer.socket, POLLOUT, 0};
        ::poll(&wanted, 1, send_poll_ms);
    }
    return true;
}

// The methods a 405 answer names, as a head line.
std::string allow_header(StreamedAnswer const& answer) {
    return answer_status(answer.handle) == 405 && answer.allow && is_visible_header_text(*answer.allow)
               ? "Allow: " + *answer.allow + "\r\n"
               : std::string();
}

// A redacted answer's length is no longer the agent server's: it ends with the connection.
void hold_head(StreamedAnswer& answer) {
    std::string const type = answer.redactor ? std::string(json_content_type) : answer_content_type(answer);
    answer.event_stream = !answer.redactor && starts_with_ignoring_ascii_case(type, "text/event-stream");
    curl_off_t length = -1;
    curl_easy_getinfo(answer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::optional<std::uint64_t> const known =
        length >= 0 && !answer.redactor ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                        : std::nullopt;
    answer.head_taken = true;
    answer.pending = http_response_head(answer_status(answer.handle), type, known, allow_header(answer));
    answer.held_head = answer.redactor ? answer.pending.size() : 0;
}

bool send_pending(StreamedAnswer& answer) {
    if (answer.pending.size() <= answer.held_head)
        return true;
    answer.held_head = 0;
    bool const sent = send_to_client(answer, answer.pending);
    answer.sent_any = true;
    answer.pending.clear(); // keeps its room for the next turn
    return sent;
}

std::size_t relay_body(char* data, std::size_t size, std::size_t count, void* target) {
    auto& answer = *static_cast<StreamedAnswer*>(target);
    std::size_t const length = size * count;
    if (answer.redactor) {
        if (!answer.redactor->take(std::string_view(data, length), answer.pending)) {
            answer.ending = Ending::NotRedactable;
            return 0;
        }
    } else {
        answer.pending.append(data, length);
    }
    if (answer.pending.size() < static_cast<std::size_t>(relay_buffer_bytes))
        return length;
    return send_pending(answer) ? length : 0;
}

// The head goes to the client by the end of the read that completed the agent server's head, so
// that a stream that is slow to say anything still shows it is open.
std::size_t relay_head(char* data, std::size_t size, std::size_t count, void* target) {
    auto& answer = *static_cast<StreamedAnswer*>(target);
    std::size_t const length = note_content_type(data, size, count, &answer.content_type);
    note_header(std::string_view(data, length), "allow:", answer.allow);
    bool const head_ended = std::string_view(data, length) == "\r\n";
    if (!head_ended || answer.head_taken || answer_status(answer.handle) < 200)
        return length;
    if (answer.redact || (answer.redact_json && is_json_content_type(answer.content_type.value_or(""))))
        answer.redactor.emplace(max_redacted_token);
    hold_head(answer);
    return length;
}

void write_failure(int socket, StreamedAnswer const& answer, std::string const& failure) {
    switch (answer.ending) {
    case Ending::ClientGone:
        return;
    case Ending::Stopped:
        return write_json_error(socket, 503, "gateway stopped");
    case Ending::Renewed:
        return write_json_error(socket, 401, "unauthorized");
    case Ending::TooLong:
        return write_json_error(socket, 502, "upstream: the answer took too long");
    case Ending::NotRedactable:
        return write_json_error(socket, 502, "upstream: the answer could not be redacted");
    case Ending::None:
        return write_json_error(socket, 502, failure);
    }
}

enum class Redaction { Always, WhenJson, Never };

void stream_answer(int socket, UpstreamExchange const& exchange, Redaction redaction,
                   GatewayContext& context) {
    BorrowedUpstreamHandle borrowed;
    if (borrowed.handle == nullptr)
        return write_json_error(socket, 502, "upstream: could not create HTTP client");
    StreamedAnswer answer;
    answer.socket = socket;
    answer.context = &context;
    answer.generation = context.auth->generation();
    answer.handle = borrowed.handle;
    answer.deadline = Clock::now() + context.limits.answer_deadline;
    answer.redact = redaction == Redaction::Always;
    answer.redact_json = redaction == Redaction::WhenJson;
    CurlHeaderList const headers =
        prepare_upstream_exchange(borrowed.handle, exchange, runtime_password_value());
    curl_easy_setopt(borrowed.handle, CURLOPT_BUFFERSIZE, relay_buffer_bytes);
    curl_easy_setopt(borrowed.handle, CURLOPT_HEADERFUNCTION, relay_head);
    curl_easy_setopt(borrowed.handle, CURLOPT_HEADERDATA, &answer);
    curl_easy_setopt(borrowed.handle, CURLOPT_WRITEFUNCTION, relay_body);
    curl_easy_setopt(borrowed.handle, CURLOPT_WRITEDATA, &answer);
    CURLcode const result = perform_watching_client(borrowed.multi, borrowed.handle, socket, [&answer] {
        if (!send_pending(answer))
            return true;
        answer.ending = ending_now(answer);
        return answer.ending != Ending::None;
    });
    curl_easy_setopt(borrowed.handle, CURLOPT_HTTPHEADER, nullptr);
    if (answer.redactor && result == CURLE_OK && !answer.redactor->finish(answer.pending))
        answer.ending = Ending::NotRedactable;
    if (answer.redactor && !answer.sent_any && answer.ending != Ending::None) {
        // Nothing went yet: an answer that is no JSON goes as an empty object.
        if (answer.ending == Ending::NotRedactable)
            return send_all(socket, http_response_bytes(answer_status(borrowed.handle), json_content_type,
                                                        "{}", allow_header(answer)));
        return write_failure(socket, answer, "");
    }
    // Cut short, the client sees the connection close on what went, all of it redacted.
    if (answer.ending == Ending::NotRedactable)
        return;
    if (answer.head_taken) {
        send_pending(answer);
        return; // ended or cut short: the client sees the connection close
    }
    write_failure(socket, answer, std::string("upstream: ") + curl_easy_strerror(result));
}

// What the client sees of a stream the agent server refuses.
enum class Refusal { PassedOn, BadGateway };

struct EventStreamRoute {
    std::string target;
    Refusal refusal = Refusal::PassedOn;
    std::chrono::seconds idle_limit{answer_idle_limit};
};

void write_bad_gateway(int socket, std::uint16_t status, std::string const& body) {
    write_json_error(socket, 502,
                     "upstream: status " + std::to_string(status) + (body.empty() ? "" : ": " + body));
}

// The head goes to the client as soon as it is read, so that a stream that is slow to say
// anything still shows it is open; the body follows as it comes.
void relay_event_stream(int socket, EventStreamRoute const& route, GatewayContext& context) {
    auto const base = upstream_base_url(*context.env);
    if (!base)
        return write_json_error(socket, 503, "runtime not started");
    if (auto const answering = await_answering(*context.env, *base); !answering)
        return write_json_error(socket, 502, "upstream: " + answering.error().text());
    StreamedAnswer answer;
    answer.socket = socket;
    answer.context = &context;
    answer.generation = context.auth->generation();
    answer.event_stream = true;
    StreamWatch const watch{socket, [&answer] {
                                answer.ending = ending_now(answer);
                                return answer.ending != Ending::None;
                            }};
    UpstreamStreamRequest const request{.base_url = *base,
                                        .target = route.target,
                                        .password = runtime_password_value(),
                                        .head_limit = route.idle_limit,
                                        .idle_limit = route.idle_limit};
    auto stream = UpstreamStream::open(request, watch);
    if (!stream)
        return write_failure(socket, answer, "upstream: " + stream.error().text());
    UpstreamStreamHead const& head = stream->head();
    bool const accepted = head.status >= 200 && head.status <= 299;
    if (!accepted) {
        std::string text;
        (void)stream->relay_body(
            [&text](std::string_view bytes) {
                text.append(bytes.substr(0, max_refusal_text - text.size()));
                return text.size() < max_refusal_text;
            },
            watch);
        if (route.refusal == Refusal::BadGateway)
            return write_bad_gateway(socket, head.status, text);
        std::string const type = head.content_type && is_visible_header_text(*head.content_type)
                                     ? *head.content_type
                                     : "application/json";
        return write_http_response(socket, head.status, type, text);
    }
    // Redacted event by event, so its length is no longer the agent server's.
    if (!send_to_client(answer, http_response_head(head.status, "text/event-stream", std::nullopt)))
        return;
    EventStreamRedactor redactor;
    // Ended or cut short: the client sees the connection close.
    (void)stream->relay_body(
        [&](std::string_view bytes) { return send_to_client(answer, redactor.take(bytes)); }, watch);
}

} // namespace

void serve_gateway_events(int socket, GatewayContext& context, std::string const& directory) {
    relay_event_stream(socket,
                       {upstream_request_path("/event", std::pair{std::string("directory"), directory}),
                        Refusal::BadGateway, folder_events_idle_limit},
                       context);
}

void forward_to_agent_server(int socket, GatewayRequest const& request, GatewayContext& context) {
    // The agent server decodes escapes and collapses "//" itself, so the checks look at the path
    // as it will, and that path is what goes on.
    auto const normalised = normalise_forward_path(request.path);
    if (!normalised)
        return write_json_error(socket, 400, "bad request");
    std::string_view const path = normalised->decoded;
    if (auto const refusal =
            agent_route_refusal(request.method, path, request.body, context.auth->read_only()))
        return write_json_error(socket, refusal->status, refusal->message);
    if (names_agent_workspace(request))
        return write_json_error(socket, 403, "workspaces are not served through the gateway");
    std::string const named = named_agent_folder(request).value_or(active_workspace_text(*context.env));
    if (named.empty())
        return write_json_error(socket, 503, "no workspace is open");
    auto const folder = check_agent_folder(*context.env, named);
    if (!folder)
        return write_json_error(socket, folder.error().status, folder.error().message);
    if (auto const refusal = loaded_folder_refusal(*context.env, request.method, path, request.body))
        return write_json_error(socket, refusal->status, refusal->message);
    if (request.method == "GET" && path == "/event")
        return serve_gateway_events(socket, context, *folder);
    std::string const target = normalised->encoded + "?" +
                               query_with_folder(query_without_credentials(request.query), path, *folder);
    if (request.method == "GET" && path == "/global/event")
        return relay_event_stream(socket, {target}, context);
    auto const base = upstream_base_url(*context.env);
    if (!base)
        return write_json_error(socket, 503, "runtime not started");
    if (auto const answering = await_answering(*context.env, *base); !answering)
        return write_json_error(socket, 502, "upstream: " + answering.error().text());
    UpstreamExchange exchange{request.method, *base + target, std::nullopt, {}};
    if (!request.body.empty()) {
        exchange.body = request.body;
        exchange.content_type = std::string(request.header("content-type").value_or("application/json"));
        if (!is_visible_header_text(exchange.content_type))
            exchange.content_type = "application/json";
    }
    Redaction const redaction = request.method == "HEAD"             ? Redaction::Never
                                : is_configuration_answer_path(path) ? Redaction::Always
                                : answer_passes_unredacted(path)     ? Redaction::Never
                                                                     : Redaction::WhenJson;
    stream_answer(socket, exchange, redaction, context);
}

} // namespace tamsu
