#pragma once

#include "core/support/result.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tamsu {

// One HTTP request. Redirects are followed, but credentials in headers are never sent on to
// another host; proxies come from the usual environment variables.
struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string user_agent;
    // The whole exchange, connecting included.
    std::chrono::milliseconds timeout{15000};
};

struct HttpResponse {
    std::uint16_t status = 0;
    std::string body;
};

// Sends the request and reads the whole answer, whatever its status. Errors: "could not create
// HTTP client: " or "request failed: " followed by the client library's reason.
Result<HttpResponse> send_http_request(HttpRequest const& request);

} // namespace tamsu
