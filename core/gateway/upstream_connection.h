#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <cstddef>
#include <curl/curl.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// The gateway's HTTP client handles for the agent server, and what every exchange with it sets.
//
// Not built on core/support/http_client: that client makes a new handle for every exchange,
// follows redirects hop by hop and takes proxies from the environment, and hands over no response
// head before the body, while a relay here keeps its handles between requests, sends the head on
// as soon as it is read, and waits on its client's socket beside the agent server's so that it
// ends the moment its client goes.

void init_curl_once();

// A handle of the shared pool for one exchange, given back when it goes; null when none could be
// made. `multi` is the handle's own, for perform_watching_client.
struct BorrowedUpstreamHandle {
    CURL* handle;
    CURLM* multi;
    BorrowedUpstreamHandle();
    ~BorrowedUpstreamHandle();
    BorrowedUpstreamHandle(BorrowedUpstreamHandle const&) = delete;
    BorrowedUpstreamHandle& operator=(BorrowedUpstreamHandle const&) = delete;
};

struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHeaderList = std::unique_ptr<curl_slist, CurlListDeleter>;

// One request to the agent server: the method as the browser sent it, the full URL, the body
// with its type.
struct UpstreamExchange {
    std::string method;
    std::string url;
    std::optional<std::string> body;
    std::string content_type;
};

// Sets the URL, the agent server's credentials, the method, body and headers; the exchange and the
// returned list must outlive the transfer.
CurlHeaderList prepare_upstream_exchange(CURL* handle, UpstreamExchange const& exchange,
                                         std::string const& password);

// Runs the exchange prepared on `handle` while waiting on the client's socket beside the agent
// server's, so that a client that goes away ends it at once rather than at the HTTP client's next
// progress call. `must_end` is asked after every turn of the HTTP client that leaves the exchange
// unfinished, so whenever either side wakes it and at least every 100 ms; when it says yes the
// exchange ends as CURLE_ABORTED_BY_CALLBACK.
CURLcode perform_watching_client(CURLM* multi, CURL* handle, int client,
                                 std::function<bool()> const& must_end);

// The agent server is on loopback: never through a proxy, never redirected elsewhere.
void set_common_options(CURL* handle, std::string const& url, std::string const& password);

// Keeps the value of one header of the last response head (an interim head resets it); the name
// is given lower-case with its colon.
void note_header(std::string_view line, std::string_view lower_name_with_colon,
                 std::optional<std::string>& kept);

// A header callback: keeps the Content-Type of the last response head in the
// std::optional<std::string> it is given (an interim head may come first).
std::size_t note_content_type(char* data, std::size_t size, std::size_t count, void* target);

// Visible ASCII and tabs only: what may go into a header we write.
bool is_visible_header_text(std::string_view text);

// Errors: "runtime not started".
Result<std::string> upstream_base_url(AppEnv& env);
// Waits, within a limit, until a newly started agent server answers.
Result<void> await_answering(AppEnv& env, std::string const& base);

// Paths whose answers hold the agent server's configuration, by prefix and in any case.
bool is_config_path(std::string_view path);
bool starts_with_ascii_case(std::string_view path, std::string_view prefix);

} // namespace tamsu
