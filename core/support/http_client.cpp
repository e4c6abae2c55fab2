#include "core/support/http_client.h"

#include "core/support/ascii_text.h"

#include <algorithm>
#include <array>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <optional>

namespace tamsu {

namespace {

constexpr int max_redirects = 10;

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where one hop's answer body goes: kept, or handed to the request's receiver.
struct BodyTarget {
    HttpRequest const& request;
    CURL* curl = nullptr;
    std::string& body;
    std::uint64_t received = 0;
    bool started = false;
    bool too_long = false;
    bool stopped = false;

    void restart() {
        received = 0;
        started = false;
    }
};

std::size_t take_body(char* data, std::size_t size, std::size_t count, void* target_data) {
    auto& target = *static_cast<BodyTarget*>(target_data);
    std::size_t const length = size * count;
    target.received += length;
    if (target.request.max_body_length != 0 && target.received > target.request.max_body_length) {
        target.too_long = true;
        return 0; // anything but `length` ends the transfer
    }
    if (!target.request.receive_body) {
        target.body.append(data, length);
        return length;
    }
    long status = 0;
    curl_easy_getinfo(target.curl, CURLINFO_RESPONSE_CODE, &status);
    if (is_redirect(status))
        return length;
    auto const& receiver = *target.request.receive_body;
    if (!target.started) {
        target.started = true;
        curl_off_t announced = -1;
        curl_easy_getinfo(target.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (receiver.started)
            receiver.started(static_cast<std::uint16_t>(status),
                             announced > 0 ? static_cast<std::uint64_t>(announced) : 0);
    }
    if (receiver.piece && !receiver.piece(std::string_view(data, length))) {
        target.stopped = true;
        return 0;
    }
    return length;
}

// The library's global set-up is not thread-safe, so it runs once before the first handle.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Who may see a credential: scheme, host and port, the port filled in when the URL leaves it
// out, so "http://host/" and "http://host:80/" are one origin.
struct Origin {
    std::string scheme;
    std::string host;
    std::string port;

    bool operator==(Origin const&) const = default;
};

std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned int flags) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr)
        return std::nullopt;
    std::string copy(text);
    curl_free(text);
    return copy;
}

// None for a URL the library cannot read; such a target never gets a credential.
std::optional<Origin> origin_of(std::string const& address) {
    std::unique_ptr<CURLU, UrlDeleter> const url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    auto scheme = url_part(url.get(), CURLUPART_SCHEME, 0);
    auto host = url_part(url.get(), CURLUPART_HOST, 0);
    auto port = url_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port)
        return std::nullopt;
    return Origin{to_ascii_lower(*scheme), to_ascii_lower(*host), std::move(*port)};
}

// One request of the exchange: where it goes, how, and whether the credentials go with it.
struct Hop {
    std::string url;
    std::string method;
    bool with_body = false;
    bool with_credentials = true;
};

Result<std::unique_ptr<curl_slist, ListDeleter>> header_list(HttpRequest const& request, Hop const& hop) {
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (auto const& [name, value] : request.headers) {
        if (!hop.with_credentials && is_credential_header(name))
            continue;
        if (!hop.with_body && equals_ignoring_ascii_case(name, "Content-Type"))
            continue;
        std::string const line = name + ": " + value;
        curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
        if (extended == nullptr)
            return Error("could not create HTTP client: out of memory");
        (void)headers.release();
        headers.reset(extended);
    }
    return headers;
}

// The request that follows a redirect answer, as browsers and the HTTP rules have it.
Hop next_hop(Hop const& hop, long status, std::string location, std::optional<Origin> const& origin) {
    Hop next = hop;
    next.url = std::move(location);
    bool const becomes_get =
        (status == 303 && hop.method != "HEAD") || ((status == 301 || status == 302) && hop.method == "POST");
    if (becomes_get) {
        next.method = "GET";
        next.with_body = false;
    }
    // Once the exchange has left the origin, a later hop back is no reason to trust it again:
    // the foreign server chose where that hop goes.
    next.with_credentials = hop.with_credentials && origin && origin_of(next.url) == origin;
    return next;
}

HttpFailureKind failure_kind(CURLcode code, long status) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return HttpFailureKind::TimedOut;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpFailureKind::Connect;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
        return HttpFailureKind::Setup;
    default:
        // Once the status line has come, what failed was the rest of the answer.
        return status != 0 ? HttpFailureKind::BodyRead : HttpFailureKind::Other;
    }
}

} // namespace

bool is_credential_header(std::string_view name) {
    constexpr std::array<std::string_view, 5> credential_headers{"Authorization", "Proxy-Authorization",
                                                                 "Cookie", "X-Api-Key", "Api-Key"};
    return std::ranges::any_of(credential_headers, [name](std::string_view known) {
        return equals_ignoring_ascii_case(name, known);
    });
}

std::expected<HttpResponse, HttpFailure> exchange_http(HttpRequest const& request) {
    init_curl_once();
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        return std::unexpected(HttpFailure{HttpFailureKind::Setup, "the library could not make a handle"});
    CURL* curl = handle.get();

    HttpResponse response;
    char reason[CURL_ERROR_SIZE] = {};
    if (!request.user_agent.empty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, request.user_agent.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed below, where every hop decides which headers it may carry; the
    // library would hand custom credential headers such as X-Api-Key to any host.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Signals cannot time out name lookups on worker threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, reason);
    BodyTarget target{request, curl, response.body};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);
    // An empty proxy tells the library to ignore the environment's.
    if (request.direct)
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    else if (!request.proxy.empty())
        curl_easy_setopt(curl, CURLOPT_PROXY, request.proxy.c_str());

    std::optional<Origin> const origin = origin_of(request.url);
    auto const deadline = std::chrono::steady_clock::now() + request.timeout;
    Hop hop{request.url, request.method, request.method == "POST", true};
    for (int redirects = 0;; ++redirects) {
        auto headers = header_list(request, hop);
        if (!headers)
            return std::unexpected(HttpFailure{HttpFailureKind::Setup, "out of memory"});
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Zero would mean no limit to the library.
        long const timeout_ms = std::max<long>(1, static_cast<long>(left.count()));
        curl_easy_setopt(curl, CURLOPT_URL, hop.url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers->get());
        if (hop.with_body) {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        } else {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
        response.body.clear();
        target.restart();
        reason[0] = '\0';

        CURLcode const code = curl_easy_perform(curl);
        if (target.too_long)
            return std::unexpected(
                HttpFailure{HttpFailureKind::Other, "the answer is longer than " +
                                                        std::to_string(request.max_body_length) + " bytes"});
        if (target.stopped)
            return std::unexpected(HttpFailure{HttpFailureKind::Other, "the receiver stopped the download"});
        long status = 0;
        if (code != CURLE_OK) {
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            return std::unexpected(HttpFailure{failure_kind(code, status),
                                               reason[0] != '\0' ? reason : curl_easy_strerror(code)});
        }
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        char const* location = nullptr;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
        if (!is_redirect(status) || location == nullptr) {
            response.status = static_cast<std::uint16_t>(status);
            return response;
        }
        if (redirects == max_redirects)
            return std::unexpected(HttpFailure{HttpFailureKind::Other,
                                               "more than " + std::to_string(max_redirects) + " redirects"});
        hop = next_hop(hop, status, location, origin);
    }
}

Result<HttpResponse> send_http_request(HttpRequest const& request) {
    auto response = exchange_http(request);
    if (!response)
        return Error((response.error().kind == HttpFailureKind::Setup ? "could not create HTTP client: "
                                                                      : "request failed: ") +
                     response.error().reason);
    return std::move(*response);
}

} // namespace tamsu
