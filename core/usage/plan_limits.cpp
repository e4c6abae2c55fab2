/*
 * Asks the Claude and Codex usage services how much of the user's plan is spent and turns both
 * replies into lists of rate windows. plan_usage_core runs the two fetches; each finds the access
 * token in a file below HOME, sends one GET through get_usage and reads the windows out of the
 * reply. Failures travel as text meant for the user: get_usage returns it as its error, and the
 * fetch functions wrap it with failed. Window lengths end up in minutes, reset times in seconds
 * and the time of reading in milliseconds.
 */
#include "core/usage/plan_limits.h"

#include "core/support/files.h"
#include "core/support/http_client.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <limits>

namespace tamsu {

namespace {

constexpr std::chrono::seconds plan_time_limit{10};
// Values from here on are milliseconds; seconds will not reach them for centuries.
constexpr std::int64_t first_millisecond_value = 10'000'000'001;

// Gives the variable's value without surrounding white space and trailing slashes, because callers
// append a path that begins with a slash. A value that is unset, not UTF-8, blank or made of
// slashes alone falls back to the built-in URL.
std::string base_url_from(char const* variable, char const* built_in) {
    if (char const* value = std::getenv(variable); value != nullptr && is_valid_utf8(value)) {
        std::string_view url = trim_white_space(value);
        while (url.ends_with('/'))
            url.remove_suffix(1);
        if (!url.empty())
            return std::string(url);
    }
    return built_in;
}

std::int64_t now_ms() {
    auto const since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // A system clock set before 1970 gives a negative count, which is raised to 0.
    return std::max<std::int64_t>(0,
                                  std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

// A proxy the client can use: a URL of a proxy scheme with a host after it.
bool is_usable_proxy_url(std::string_view url) {
    for (std::string_view scheme :
         {"http://", "https://", "socks4://", "socks4a://", "socks5://", "socks5h://"})
        if (url.starts_with(scheme) && url.size() > scheme.size())
            return true;
    return false;
}

// provider_status_text calls this for statuses from 400 to 599, so phrases for success and
// redirects have no place in the table. A code without an entry still gets a text, which keeps the
// message complete.
std::string_view reason_phrase(std::uint16_t status) {
    switch (status) {
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 407:
        return "Proxy Authentication Required";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 411:
        return "Length Required";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 417:
        return "Expectation Failed";
    case 418:
        return "I'm a teapot";
    case 421:
        return "Misdirected Request";
    case 422:
        return "Unprocessable Entity";
    case 423:
        return "Locked";
    case 424:
        return "Failed Dependency";
    case 426:
        return "Upgrade Required";
    case 428:
        return "Precondition Required";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 451:
        return "Unavailable For Legal Reasons";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    case 506:
        return "Variant Also Negotiates";
    case 507:
        return "Insufficient Storage";
    case 508:
        return "Loop Detected";
    case 510:
        return "Not Extended";
    case 511:
        return "Network Authentication Required";
    default:
        return "<unknown status code>";
    }
}

std::string provider_error_text(HttpFailure const& failure) {
    // get_usage handles the Setup kind before it calls this. Timeouts and failed connections get a
    // hint about the proxy; other kinds show the client's own reason.
    switch (failure.kind) {
    case HttpFailureKind::TimedOut:
        return "timed out \u2014 check the proxy in Settings";
    case HttpFailureKind::Connect:
        return "could not connect \u2014 check the proxy in Settings";
    default:
        return failure.reason;
    }
}

std::string provider_status_text(std::uint16_t status) {
    // Both codes are reported as a lost sign-in, so the user is told what to do instead of being
    // shown a number. A 429, in contrast, reads "the provider answered 429 Too Many Requests".
    if (status == 401 || status == 403)
        return "signed out \u2014 sign in again in the CLI";
    return "the provider answered " + std::to_string(status) + " " + std::string(reason_phrase(status));
}

// One GET of a usage service: the parsed reply, or the text for the user.
std::expected<Json, std::string> get_usage(std::string url,
                                           std::vector<std::pair<std::string, std::string>> headers,
                                           std::optional<std::string> const& proxy_url) {
    HttpRequest request;
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.timeout = plan_time_limit;
    // A proxy the client cannot use is dropped, and the environment's handling applies.
    if (proxy_url && is_usable_proxy_url(*proxy_url))
        request.proxy = *proxy_url;
    auto const answer = exchange_http(request);
    if (!answer)
        return std::unexpected(answer.error().kind == HttpFailureKind::Setup
                                   ? "could not create an HTTP client"
                                   : provider_error_text(answer.error()));
    // An error status is reported before the body is looked at, since an error page need not be
    // JSON and a parse error would hide the real cause. Answers outside this range go on to the
    // parser.
    if (answer->status >= 400 && answer->status <= 599)
        return std::unexpected(provider_status_text(answer->status));
    auto reply = parse_json(answer->body, DuplicateKeys::KeepLast);
    if (!reply)
        return std::unexpected(reply.error().text());
    return std::move(*reply);
}

std::optional<std::string> home_folder() {
    char const* home = std::getenv("HOME");
    return home ? std::optional<std::string>(home) : std::nullopt;
}

// Leaves the window list empty and sets the error; a successful fetch does the reverse and leaves
// the error unset, so the error tells a failure from a reply without windows.
PlanFetch failed(std::string text) {
    return PlanFetch{{}, std::move(text)};
}

} // namespace

Json to_json(PlanUsage const& usage) {
    auto const windows = [](std::vector<RateWindow> const& list) {
        Json json = Json::array();
        for (auto const& window : list)
            json.push_back(to_json(window));
        return json;
    };
    Json json = Json::object();
    json["claude"] = windows(usage.claude);
    json["codex"] = windows(usage.codex);
    // A missing error is written as null, so the object has the same four keys whatever happened.
    json["claudeError"] = usage.claude_error ? Json(*usage.claude_error) : Json(nullptr);
    json["codexError"] = usage.codex_error ? Json(*usage.codex_error) : Json(nullptr);
    return json;
}

std::string chatgpt_base_url() {
    return base_url_from("TAMSU_CHATGPT_BASE_URL", "https://chatgpt.com");
}

std::string anthropic_base_url() {
    return base_url_from("TAMSU_ANTHROPIC_BASE_URL", "https://api.anthropic.com");
}

// Gives a reset time in whole seconds since 1970 from a timestamp string, a number of seconds or a
// number of milliseconds. A null pointer is accepted so that the result of member_at can be passed
// in directly. Fractional numbers and other JSON types give none.
std::optional<std::int64_t> read_reset_time(Json const* value) {
    if (value == nullptr)
        return std::nullopt;
    if (value->is_string()) {
        auto const ms = parse_usage_timestamp(value->get_ref<std::string const&>());
        return ms ? std::optional<std::int64_t>(*ms / 1000) : std::nullopt;
    }
    std::int64_t number = 0;
    // The unsigned case has to come first, because the JSON library's is_number_integer is also
    // true for unsigned values. Here a number too large for a signed 64-bit integer is refused;
    // converted, it would turn negative.
    if (value->is_number_unsigned()) {
        auto const unsigned_number = value->get<std::uint64_t>();
        if (unsigned_number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        number = static_cast<std::int64_t>(unsigned_number);
    } else if (value->is_number_integer()) {
        number = value->get<std::int64_t>();
    } else {
        return std::nullopt;
    }
    // For example, 1'700'000'000 is below the border and stays as it is, while 1'700'000'000'000
    // is taken as milliseconds and becomes 1'700'000'000.
    return number >= first_millisecond_value ? number / 1000 : number;
}

std::optional<RateWindow> read_codex_window(Json const& rate_limit, char const* key,
                                            std::optional<std::string> const& plan_type) {
    Json const* window = member_at(rate_limit, key);
    if (window == nullptr)
        return std::nullopt;
    // The used share is the one value a window cannot do without; a missing length or reset time
    // does not discard it.
    Json const* used = member_at(*window, "used_percent");
    if (used == nullptr || !used->is_number())
        return std::nullopt;
    RateWindow read;
    read.used_percent = used->get<double>();
    // Seconds become whole minutes, rounded down: 18000 gives 300. A negative or fractional length
    // is ignored and leaves the field as RateWindow initialises it.
    if (Json const* seconds = member_at(*window, "limit_window_seconds")) {
        if (seconds->is_number_unsigned())
            read.window_minutes = seconds->get<std::uint64_t>() / 60;
        else if (seconds->is_number_integer() && seconds->get<std::int64_t>() >= 0)
            read.window_minutes = static_cast<std::uint64_t>(seconds->get<std::int64_t>()) / 60;
    }
    read.resets_at = read_reset_time(member_at(*window, "reset_at"));
    read.as_of_ms = now_ms();
    read.plan_type = plan_type;
    return read;
}

std::vector<RateWindow> read_codex_plan_limits(Json const& reply) {
    // The reply names the plan once, beside the limits, so it is read here and copied into each
    // window.
    std::optional<std::string> plan_type;
    if (Json const* plan = member_at(reply, "plan_type"); plan != nullptr && plan->is_string())
        plan_type = plan->get<std::string>();
    Json const* rate_limit = member_at(reply, "rate_limit");
    if (rate_limit == nullptr)
        return {};
    std::vector<RateWindow> windows;
    for (char const* key : {"primary_window", "secondary_window"})
        if (auto window = read_codex_window(*rate_limit, key, plan_type))
            windows.push_back(std::move(*window));
    // Puts the shorter window first whichever key it came under. The sort is stable, so with equal
    // lengths the primary window stays ahead of the secondary one.
    std::ranges::stable_sort(windows, {}, &RateWindow::window_minutes);
    return windows;
}

// The length is passed in by the caller, which knows it from the key; it is not read from the
// reply.
std::optional<RateWindow> read_claude_window(Json const& reply, char const* key, std::uint64_t minutes) {
    Json const* window = member_at(reply, key);
    if (window == nullptr || !window->is_object())
        return std::nullopt;
    Json const* used = member_at(*window, "utilization");
    // The second name is tried only when the first is absent. A "utilization" that is present but
    // no number gives no window, even if "used_percentage" would have one.
    if (used == nullptr)
        used = member_at(*window, "used_percentage");
    if (used == nullptr || !used->is_number())
        return std::nullopt;
    RateWindow read;
    read.used_percent = used->get<double>();
    read.window_minutes = minutes;
    read.resets_at = read_reset_time(member_at(*window, "resets_at"));
    read.as_of_ms = now_ms();
    return read;
}

PlanFetch fetch_codex_plan_usage(std::optional<std::string> const& proxy_url) {
    auto const home = home_folder();
    if (!home)
        return failed("no home directory");
    auto const text = read_file(std::filesystem::path(*home) / ".codex" / "auth.json");
    if (!text || !is_valid_utf8(*text))
        return failed("Codex is not signed in on this machine");
    // Each step from here to the token has its own message, so the user can tell a damaged file
    // from one that holds no tokens or no access token.
    auto const auth = parse_json(*text, DuplicateKeys::KeepLast);
    if (!auth)
        return failed(auth.error().text());
    Json const* tokens = member_at(*auth, "tokens");
    if (tokens == nullptr)
        return failed("no Codex tokens on this machine");
    Json const* token = member_at(*tokens, "access_token");
    if (token == nullptr || !token->is_string())
        return failed("no Codex access token");

    std::vector<std::pair<std::string, std::string>> headers{
        {"Authorization", "Bearer " + token->get<std::string>()},
        {"User-Agent", "codex-cli"},
        {"OpenAI-Beta", "codex-1"},
        {"originator", "Codex Desktop"},
    };
    // The account id is optional: without it the request goes out with the token alone.
    if (Json const* account = member_at(*tokens, "account_id"); account != nullptr && account->is_string())
        headers.emplace_back("ChatGPT-Account-Id", account->get<std::string>());
    auto const reply =
        get_usage(chatgpt_base_url() + "/backend-api/wham/usage", std::move(headers), proxy_url);
    if (!reply)
        return failed(reply.error());
    // A reply without "rate_limit" counts as a success with no windows, not as an error.
    return PlanFetch{read_codex_plan_limits(*reply), std::nullopt};
}

PlanFetch fetch_claude_plan_usage(std::optional<std::string> const& proxy_url) {
    auto const home = home_folder();
    if (!home)
        return failed("no home directory");
    auto const text = read_file(std::filesystem::path(*home) / ".claude" / ".credentials.json");
    if (!text || !is_valid_utf8(*text))
        return failed("Claude Code is not signed in on this machine (looked in ~/.claude)");
    auto const credentials = parse_json(*text, DuplicateKeys::KeepLast);
    // The pointers carry a failure forward: a file that does not parse, a missing "claudeAiOauth"
    // and a missing "accessToken" all end as a null token and share one message. Testing
    // `credentials` first matters, because it must not be dereferenced after a failed parse.
    Json const* oauth = credentials ? member_at(*credentials, "claudeAiOauth") : nullptr;
    Json const* token = oauth != nullptr ? member_at(*oauth, "accessToken") : nullptr;
    if (token == nullptr || !token->is_string())
        return failed("no Claude access token in ~/.claude");

    auto const reply = get_usage(anthropic_base_url() + "/api/oauth/usage",
                                 {{"Authorization", "Bearer " + token->get<std::string>()},
                                  {"anthropic-beta", "oauth-2025-04-20"},
                                  {"User-Agent", "claude-code/2.1.0"}},
                                 proxy_url);
    if (!reply)
        return failed(reply.error());
    std::vector<RateWindow> windows;
    // The lengths follow from the keys: 5 hours are 300 minutes and 7 days are 10080. The shorter
    // one is listed first, which gives the same order as the sorted Codex list. A window the reply
    // lacks is passed over without an error.
    for (auto const& [key, minutes] : {std::pair{"five_hour", 300}, std::pair{"seven_day", 10080}})
        if (auto window = read_claude_window(*reply, key, minutes))
            windows.push_back(std::move(*window));
    return PlanFetch{std::move(windows), std::nullopt};
}

// The fetches run one after the other, so their waits add up; each request has its own limit of
// ten seconds. Neither result depends on the other: when one provider fails, its error is returned
// next to the other's windows. The values below are matched to the fields of PlanUsage by
// position, windows before errors and Claude before Codex, so a change of the field order has to
// be repeated here.
PlanUsage plan_usage_core(std::optional<std::string> const& proxy_url) {
    auto claude = fetch_claude_plan_usage(proxy_url);
    auto codex = fetch_codex_plan_usage(proxy_url);
    return PlanUsage{std::move(claude.windows), std::move(codex.windows), std::move(claude.error),
                     std::move(codex.error)};
}

} // namespace tamsu
