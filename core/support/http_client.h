#pragma once

#include "core/support/result.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamsu {

// One HTTP request; proxies come from the usual environment variables.
//
// Redirects (301, 302, 303, 307, 308) are followed here, hop by hop, at most ten. Credential
// headers (see `is_credential_header`) go only to the origin (scheme, host and port) of `url`:
// once a redirect leaves that origin they are never sent again in this exchange, not even when
// a later hop comes back. The other headers follow every hop. 303, and 301 or 302 after a POST,
// continue as a GET without the body; 307 and 308 keep the method and the body.
struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string user_agent;
    // The whole exchange, connecting and every redirect included.
    std::chrono::milliseconds timeout{15000};
    // When set, every hop goes through this proxy instead of the one the environment names.
    std::string proxy;
    // For services on this machine: no proxy at all, whatever the environment names.
    bool direct = false;
    // A longer answer body ends the exchange with "request failed: the answer is longer than N
    // bytes"; 0 sets no bound.
    std::uint64_t max_body_length = 0;
    // When set, the final answer's body is handed over piece by piece as it arrives instead of
    // being kept in the response: first `started` with the status and the announced length (0
    // when none is announced), then each piece. A piece answered with false ends the exchange
    // with "request failed: the receiver stopped the download". Bodies of redirect answers are
    // not handed over.
    struct BodyReceiver {
        std::function<void(std::uint16_t status, std::uint64_t announced_length)> started;
        std::function<bool(std::string_view piece)> piece;
    };
    std::optional<BodyReceiver> receive_body;
};

struct HttpResponse {
    std::uint16_t status = 0;
    std::string body;
};

// What went wrong in an exchange, for callers that tell the user what to check.
enum class HttpFailureKind {
    Setup,    // the client could not be made
    TimedOut, // the time limit passed
    Connect,  // no connection to the server or the proxy
    BodyRead, // the answer began but its body could not be read to the end
    Other,
};
struct HttpFailure {
    HttpFailureKind kind;
    std::string reason; // the client library's text
};

// Sends the request and reads the whole answer, whatever its status (its body stays empty when
// the request's `receive_body` took it).
std::expected<HttpResponse, HttpFailure> exchange_http(HttpRequest const& request);

// As exchange_http, with the failures as texts: "could not create HTTP client: " or
// "request failed: " followed by the client library's reason.
Result<HttpResponse> send_http_request(HttpRequest const& request);

// Whether a header carries a credential that only the request's own origin may see:
// Authorization, Proxy-Authorization, Cookie, X-Api-Key and Api-Key, in any case.
bool is_credential_header(std::string_view name);

} // namespace tamsu
