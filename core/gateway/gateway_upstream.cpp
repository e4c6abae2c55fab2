/*
 * Sends the gateway's requests to the agent server with libcurl and writes the replies to the
 * client's socket. A GET, POST or DELETE first finds the server's base address, waits until that
 * server has answered a health request, then borrows a handle from a process-wide pool for one
 * exchange. A relay that must watch its client runs on the multi handle borrowed along with it.
 * Handles return to the pool with their options still set and are reset when they are next taken.
 * The remaining helpers normalise paths and read JSON bodies for the routes.
 */
#include "core/gateway/gateway_upstream.h"

#include "core/gateway/upstream_connection.h"
#include "core/runtime/agent_runtime.h"
#include "core/support/ascii_text.h"
#include "core/support/path_text.h"
#include "core/support/percent_encoding.h"
#include "core/workspace/locations.h"

#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <vector>

namespace tamsu {

namespace {

constexpr long upstream_timeout_seconds = 120;
constexpr long health_timeout_ms = 2000;
constexpr std::chrono::seconds answer_wait{30};

// The handles are kept between requests (their connections are not, see set_common_options); a
// connection thread borrows one for its exchange. Each handle comes with a multi handle of its own,
// in which a relay runs its exchange while it watches its client.
class UpstreamPool {
  public:
    struct Pair {
        CURL* handle = nullptr;
        CURLM* multi = nullptr;
    };
    // Gives an idle pair or makes a new one. A pair of two nulls means that libcurl could not make
    // one, so callers test the handle before using it.
    Pair take() {
        {
            std::lock_guard const guard(m_lock);
            if (!m_idle.empty()) {
                Pair const pair = m_idle.back();
                m_idle.pop_back();
                // The last borrower's options go here, among them pointers to a body or a response
                // that no longer exists.
                curl_easy_reset(pair.handle);
                return pair;
            }
        }
        // The global setup has to come before curl_easy_init, which would otherwise run it itself
        // on whichever thread came first.
        init_curl_once();
        Pair const pair{curl_easy_init(), curl_multi_init()};
        if (pair.handle == nullptr || pair.multi == nullptr) {
            discard(pair);
            return {};
        }
        return pair;
    }
    void give_back(Pair const pair) {
        std::lock_guard const guard(m_lock);
        // take never waits, so more than 16 pairs can be out at once; the surplus is freed as it
        // comes back.
        if (m_idle.size() < 16)
            m_idle.push_back(pair);
        else
            discard(pair);
    }

  private:
    // Also takes a half-made pair, where only one of the two handles could be created.
    static void discard(Pair const pair) {
        if (pair.handle != nullptr)
            curl_easy_cleanup(pair.handle);
        if (pair.multi != nullptr)
            curl_multi_cleanup(pair.multi);
    }

    std::mutex m_lock;
    std::vector<Pair> m_idle;
};

UpstreamPool& shared_upstream_client() {
    static UpstreamPool* pool = new UpstreamPool; // lives as long as the process, like its connections
    return *pool;
}

// libcurl may call this many times for one body. Returning less than it handed over would end the
// transfer with a write error.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Without a write function libcurl would print the answer to standard output.
std::size_t discard_body(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// Runs one blocking exchange. A status such as 404 or 500 is still a result here; an Error means
// that there was no HTTP client or that the transport failed.
Result<UpstreamResponse> send_upstream(UpstreamExchange const& exchange) {
    BorrowedUpstreamHandle borrowed;
    if (borrowed.handle == nullptr)
        return Error("could not create HTTP client");
    CURL* handle = borrowed.handle;
    // The list has to live until curl_easy_perform returns, because libcurl keeps the pointer and
    // does not copy the headers.
    CurlHeaderList const headers = prepare_upstream_exchange(handle, exchange, runtime_password_value());
    UpstreamResponse response;
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, note_content_type);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &response.content_type);
    CURLcode const result = curl_easy_perform(handle);
    // headers is destroyed before borrowed gives the handle back, so the option is cleared to
    // leave no pointer to a freed list in a pooled handle.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    if (result != CURLE_OK)
        return Error(curl_easy_strerror(result));
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<std::uint16_t>(status);
    return response;
}

// What a path segment may hold unescaped: the unreserved marks and the sub-delimiters, ":" and "@".
constexpr std::string_view path_segment_marks = "-._~!$&'()*+,;=:@";

Result<std::string> answering_base_url(AppEnv& env) {
    auto base = TRY(upstream_base_url(env));
    TRY(await_answering(env, base));
    return base;
}

} // namespace

// The caller must keep both the returned list and exchange.body alive until the exchange is over:
// libcurl copies neither.
CurlHeaderList prepare_upstream_exchange(CURL* handle, UpstreamExchange const& exchange,
                                         std::string const& password) {
    set_common_options(handle, exchange.url, password);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, upstream_timeout_seconds);
    // Ends the exchange when it stays below one byte per second for the whole window. There is no
    // limit on the total time, so a long answer may run past 120 seconds while bytes keep coming.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, upstream_timeout_seconds);
    // The empty header stops libcurl from sending "Expect: 100-continue" with a larger body and
    // waiting for the go-ahead.
    CurlHeaderList headers(curl_slist_append(nullptr, "Expect:"));
    if (exchange.body) {
        std::string const content_type_header = "Content-Type: " + exchange.content_type;
        headers.reset(curl_slist_append(headers.release(), content_type_header.c_str()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, exchange.body->data());
        // The size is given because the body may hold null characters, at which libcurl would
        // otherwise stop counting.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.body->size()));
    }
    // Setting POSTFIELDS already makes a POST, and without it the exchange is a GET, so a method
    // is named only when it differs: DELETE without a body, or PATCH with one. HEAD needs NOBODY,
    // or libcurl would wait for a body that does not come.
    if (exchange.method == "HEAD")
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    else if (exchange.method != (exchange.body ? "POST" : "GET"))
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, exchange.method.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    return headers;
}

BorrowedUpstreamHandle::BorrowedUpstreamHandle() {
    auto const pair = shared_upstream_client().take();
    handle = pair.handle;
    multi = pair.multi;
}

// A borrow that failed holds null and is not returned, so the pool keeps complete pairs only.
BorrowedUpstreamHandle::~BorrowedUpstreamHandle() {
    if (handle != nullptr)
        shared_upstream_client().give_back({handle, multi});
}

// Does the work of curl_easy_perform but gives up when must_end says so, and then returns
// CURLE_ABORTED_BY_CALLBACK. CURLE_FAILED_INIT covers failures of the multi handle itself. With
// the 100 ms poll, must_end is asked again even while the stream is silent.
CURLcode perform_watching_client(CURLM* multi, CURL* handle, int client,
                                 std::function<bool()> const& must_end) {
    if (curl_multi_add_handle(multi, handle) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    // A client that sends more bytes without going is looked at only on the 100 ms turns, so that
    // its bytes do not wake the loop again and again.
    bool watching = true;
    while (true) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        // The multi handle carries a single transfer, so one message is enough. It is read before
        // must_end is asked, so an exchange that finished on this turn keeps its own result.
        if (CURLMsg const* message = curl_multi_info_read(multi, &queued);
            message != nullptr && message->msg == CURLMSG_DONE) {
            result = message->data.result;
            break;
        }
        if (must_end())
            break;
        // A client that closes makes its socket readable, so the poll wakes at once instead of
        // sitting out its 100 ms.
        curl_waitfd client_wait{client, CURL_WAIT_POLLIN, 0};
        if (curl_multi_poll(multi, watching ? &client_wait : nullptr, watching ? 1 : 0, 100, nullptr) !=
            CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (watching && client_wait.revents != 0 && !client_went_away(client))
            watching = false;
    }
    // Needed on each way out of the loop: the next borrower may call curl_easy_perform, which
    // refuses a handle that still belongs to a multi handle.
    curl_multi_remove_handle(multi, handle);
    return result;
}

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Gets one header line at a time. A status line forgets what was kept, so after a 100 head and a
// 200 head only the second one's value remains; within one head the last match wins.
// "Content-Type:  text/html\r\n" keeps "text/html".
void note_header(std::string_view line, std::string_view lower_name_with_colon,
                 std::optional<std::string>& kept) {
    if (line.starts_with("HTTP/")) {
        kept.reset();
        return;
    }
    if (!starts_with_ignoring_ascii_case(line, lower_name_with_colon))
        return;
    std::string_view value = line.substr(lower_name_with_colon.size());
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() &&
           (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    kept = std::string(value);
}

// Keeps the Content-Type of the last response head (an interim one may come first).
std::size_t note_content_type(char* data, std::size_t size, std::size_t count, void* target) {
    note_header(std::string_view(data, size * count),
                "content-type:", *static_cast<std::optional<std::string>*>(target));
    return size * count;
}

// The agent server is on loopback: never through a proxy, never redirected elsewhere. Each exchange
// has a connection of its own: the agent server answers a request on a kept connection about 10 ms
// later than the same request on a new one (12 ms against 3 at the median, back to back), and a new
// loopback connection costs a fraction of that.
void set_common_options(CURL* handle, std::string const& url, std::string const& password) {
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Exchanges run on several threads, where libcurl must not use signals for its timeouts.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(handle, CURLOPT_USERNAME, "opencode");
    curl_easy_setopt(handle, CURLOPT_PASSWORD, password.c_str());
}

Result<std::string> upstream_base_url(AppEnv& env) {
    auto url = runtime_base_url(env);
    if (!url)
        return Error("runtime not started");
    return std::move(*url);
}

// The agent server takes connections a moment before it answers them, and a request taken in that
// moment is never answered: it would hold its client for the whole upstream time limit. So before
// the first exchange with a newly started server, a short health request is repeated until one is
// answered. A refused connection is answered at once as it is: the server is not there.
Result<void> await_answering(AppEnv& env, std::string const& base) {
    static std::mutex lock;
    static std::string answered; // the server, by address and start, that answered last
    // A server restarted on the same port has the same base but another start time, so it is
    // waited for again.
    std::string const server = base + "@" + std::to_string(runtime_started_at_ms(env).value_or(0));
    {
        // The lock covers the look and the later note, not the wait, so several threads may probe
        // a new server at the same time.
        std::lock_guard const guard(lock);
        if (answered == server)
            return {};
    }
    std::string const password = runtime_password_value();
    std::string const url = base + "/global/health";
    // The deadline is tested after a try, and a try may take 2 seconds, so the wait can last about
    // 32 seconds.
    for (auto const deadline = std::chrono::steady_clock::now() + answer_wait;;) {
        BorrowedUpstreamHandle borrowed;
        if (borrowed.handle == nullptr)
            return Error("could not create HTTP client");
        set_common_options(borrowed.handle, url, password);
        curl_easy_setopt(borrowed.handle, CURLOPT_TIMEOUT_MS, health_timeout_ms);
        curl_easy_setopt(borrowed.handle, CURLOPT_WRITEFUNCTION, discard_body);
        CURLcode const result = curl_easy_perform(borrowed.handle);
        // Any HTTP status counts as an answer, even 401 or 500, because only the transport is
        // judged.
        if (result == CURLE_OK) {
            std::lock_guard const guard(lock);
            answered = server;
            return {};
        }
        if (result != CURLE_OPERATION_TIMEDOUT)
            return Error(curl_easy_strerror(result));
        if (std::chrono::steady_clock::now() >= deadline)
            return Error("the agent server does not answer");
    }
}

// Tab and printable ASCII pass. Line breaks do not, so a value that passes cannot start another
// header line.
bool is_visible_header_text(std::string_view text) {
    return std::ranges::all_of(text, [](char character) {
        auto const byte = static_cast<unsigned char>(character);
        return byte == '\t' || (byte >= 0x20 && byte <= 0x7e);
    });
}

bool starts_with_ascii_case(std::string_view path, std::string_view prefix) {
    return starts_with_ignoring_ascii_case(path, prefix);
}

// Compares prefixes and not whole segments: "/providers" counts as well, in any letter case.
bool is_config_path(std::string_view path) {
    return starts_with_ascii_case(path, "/global/config") || starts_with_ascii_case(path, "/config") ||
           starts_with_ascii_case(path, "/provider");
}

// Only the pair's value is escaped here, so the path must come already encoded and the key must
// need no escaping.
std::string upstream_request_path(std::string_view path, QueryPair const& pair) {
    std::string full(path);
    if (pair)
        full += "?" + pair->first + "=" + percent_encode(pair->second);
    return full;
}

Result<UpstreamResponse> upstream_get(AppEnv& env, std::string_view path, QueryPair const& pair) {
    auto const base = TRY(answering_base_url(env));
    return send_upstream({"GET", base + upstream_request_path(path, pair), std::nullopt, {}});
}

Result<UpstreamResponse> upstream_post_json(AppEnv& env, std::string_view path, QueryPair const& pair,
                                            std::string body) {
    auto const base = TRY(answering_base_url(env));
    return send_upstream(
        {"POST", base + upstream_request_path(path, pair), std::move(body), "application/json"});
}

Result<UpstreamResponse> upstream_delete(AppEnv& env, std::string_view path) {
    auto const base = TRY(answering_base_url(env));
    return send_upstream({"DELETE", base + std::string(path), std::nullopt, {}});
}

// The agent server's status goes through unchanged, so its 404 reaches the client as 404. The
// return value lets a caller act on success alone.
bool relay_upstream_reply(int socket, Result<UpstreamResponse> const& outcome) {
    if (!outcome) {
        write_json_error(socket, 502, "upstream: " + outcome.error().text());
        return false;
    }
    std::string content_type = "application/json";
    if (outcome->content_type && is_visible_header_text(*outcome->content_type))
        content_type = *outcome->content_type;
    write_http_response(socket, outcome->status, content_type, outcome->body);
    return outcome->status >= 200 && outcome->status <= 299;
}

// Decodes first and splits afterwards, so escaped dots and slashes are judged as what they stand
// for: "/a/%2e%2e/b" is refused, and "/a%2Fb" becomes two segments. "//session//x/" gives
// "/session/x/".
std::optional<NormalisedPath> normalise_forward_path(std::string_view raw_path) {
    std::string const decoded_all = percent_decode(raw_path);
    NormalisedPath normalised;
    std::string_view rest = decoded_all;
    bool trailing_slash = false;
    while (!rest.empty()) {
        std::size_t const slash = rest.find('/');
        std::string_view const segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        trailing_slash = slash != std::string_view::npos && rest.empty();
        if (segment.empty())
            continue;
        if (segment == "." || segment == "..")
            return std::nullopt;
        // Both forms are built from the same segment, so what a check finds in decoded also holds
        // for the encoded path that is forwarded.
        normalised.decoded += "/" + std::string(segment);
        normalised.encoded += "/" + percent_encode(segment, path_segment_marks);
    }
    // One slash is added even when both conditions hold, so "", "/" and "//" all give "/".
    if (normalised.decoded.empty() || trailing_slash) {
        normalised.decoded += "/";
        normalised.encoded += "/";
    }
    return normalised;
}

// The empty object is refused separately, since all_of is true for no members. {"model":"a/b"}
// passes; a second key makes it fail.
bool is_model_only_config_patch(std::string_view body) {
    auto const value = parse_json(body, DuplicateKeys::KeepLast);
    if (!value || !value->is_object() || value->empty())
        return false;
    return std::ranges::all_of(value->items(), [](auto const& member) { return member.key() == "model"; });
}

// An error in finding the folder becomes empty text, so the caller cannot learn the reason from
// here.
std::string active_workspace_text(AppEnv const& env) {
    auto const folder = active_workspace_dir(env);
    return folder ? platform_string_to_text(*folder) : std::string();
}

// Gives none alike for a body that is not a JSON object, a missing field and a field of another
// type, such as a number.
std::optional<std::string> body_string_field(std::string_view body, std::string_view name) {
    auto const value = parse_json(body, DuplicateKeys::KeepLast);
    if (!value || !value->is_object())
        return std::nullopt;
    auto const found = value->find(std::string(name));
    if (found == value->end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace tamsu
