#include "core/gateway/gateway_agent_routes.h"
#include "core/gateway/gateway_auth.h"
#include "core/gateway/gateway_http.h"
#include "core/gateway/gateway_redaction.h"
#include "core/gateway/gateway_settings.h"
#include "core/gateway/gateway_upstream.h"
#include "core/gateway/gateway_v1.h"
#include "core/runtime/agent_runtime.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

GatewayHeadReader::Progress feed(GatewayHeadReader& reader, std::string_view bytes) {
    return reader.add(bytes);
}

TEST(GatewayHeadReader, reads_method_raw_target_and_trimmed_lower_case_headers_in_order) {
    GatewayHeadReader reader{GatewayLimits{}};
    auto const progress = feed(reader, "PATCH  /a%20b?x=1?y  HTTP/1.1\r\n"
                                       "Content-Type :  text/plain \r\n"
                                       "no colon here\r\n"
                                       "X-Twice: 1\r\nx-twice: 2\r\n"
                                       "Content-Length: 3\r\nContent-Length: +5\r\n"
                                       "\r\nbody!extra");
    ASSERT_EQ(progress, GatewayHeadReader::Progress::Done);
    GatewayRequest const& request = reader.request();
    EXPECT_EQ(request.method, "PATCH");
    EXPECT_EQ(request.path, "/a%20b");
    EXPECT_EQ(request.query, "x=1?y");
    ASSERT_EQ(request.headers.size(), 5u);
    EXPECT_EQ(request.headers[0], (std::pair<std::string, std::string>{"content-type", "text/plain"}));
    EXPECT_EQ(request.headers[2].second, "2");
    EXPECT_EQ(reader.body_length(), 5u) << "the last content-length counts";
    EXPECT_EQ(reader.rest(), "body!extra");
}

TEST(GatewayHeadReader, refuses_what_a_stranger_could_use_to_hold_memory_or_confuse_it) {
    GatewayLimits limits;
    struct Case {
        std::string bytes;
        GatewayHeadReader::Progress expected;
    };
    std::string const long_header = "X: " + std::string(limits.max_line, 'a') + "\r\n";
    std::string many_headers = "GET / HTTP/1.1\r\n";
    for (std::size_t index = 0; index <= limits.max_headers; ++index)
        many_headers += "X-" + std::to_string(index) + ": 1\r\n";
    std::string enough_headers = "GET / HTTP/1.1\r\n";
    for (std::size_t index = 0; index < limits.max_headers; ++index)
        enough_headers += "X-" + std::to_string(index) + ": 1\r\n";
    Case const cases[] = {
        {"GET\r\n\r\n", GatewayHeadReader::Progress::Bad},
        {"GET /\xff HTTP/1.1\r\n\r\n", GatewayHeadReader::Progress::Bad},
        {"GET / HTTP/1.1\r\n" + long_header + "\r\n", GatewayHeadReader::Progress::Bad},
        // A line that never ends is refused once it passes the limit, not when it ends.
        {"GET / HTTP/1.1\r\nX: " + std::string(limits.max_line + 1, 'a'), GatewayHeadReader::Progress::Bad},
        {"GET /" + std::string(limits.max_line, 'a'), GatewayHeadReader::Progress::Bad},
        {many_headers + "\r\n", GatewayHeadReader::Progress::Bad},
        {enough_headers + "\r\n", GatewayHeadReader::Progress::Done},
        {"GET / HTTP/1.1\r\nX: " + std::string(limits.max_line - 10, 'a') + "\r\n\r\n",
         GatewayHeadReader::Progress::Done},
    };
    for (auto const& [bytes, expected] : cases) {
        GatewayHeadReader reader(limits);
        EXPECT_EQ(feed(reader, bytes), expected) << bytes.substr(0, 40);
    }
}

TEST(GatewayHeadReader, a_head_cut_short_by_the_end_of_the_stream_ends_normally) {
    GatewayHeadReader reader{GatewayLimits{}};
    ASSERT_EQ(feed(reader, "GET /v1/health HTTP/1.1\r\nHost: x"), GatewayHeadReader::Progress::More);
    EXPECT_EQ(reader.end_of_stream(), GatewayHeadReader::Progress::Done);
    EXPECT_EQ(reader.request().header("host"), "x");

    GatewayHeadReader empty{GatewayLimits{}};
    EXPECT_EQ(empty.end_of_stream(), GatewayHeadReader::Progress::Bad);
}

TEST(GatewayHttp, content_length_is_a_plain_decimal_or_nothing) {
    struct Case {
        std::string_view text;
        std::uint64_t length;
    };
    Case const cases[] = {{"5", 5},
                          {"+5", 5},
                          {"-5", 0},
                          {"5x", 0},
                          {"", 0},
                          {"+", 0},
                          {"-", 0},
                          {"123456789012345678901", 0},
                          {"18446744073709551615", UINT64_MAX},
                          {"18446744073709551616", 0}};
    for (auto const& [text, length] : cases)
        EXPECT_EQ(parse_content_length(text), length) << text;
}

TEST(GatewayHttp, replies_have_the_fixed_head_and_the_error_body) {
    EXPECT_EQ(error_json_body("bad request"), R"({"error":"bad request"})");
    EXPECT_EQ(error_json_body("bad request").size(), 23u);
    EXPECT_EQ(error_json_body("a \"b\"\n"), R"({"error":"a \"b\"\n"})");
    EXPECT_EQ(http_response_bytes(422, "text/plain", "x"),
              "HTTP/1.1 422 OK\r\nContent-Type: text/plain\r\nContent-Length: 1\r\nX-Content-Type-Options: "
              "nosniff\r\nCache-Control: no-store\r\nConnection: close\r\n\r\nx");
    for (auto const& [status, reason] :
         std::initializer_list<std::pair<int, std::string_view>>{{200, "OK"},
                                                                 {201, "Created"},
                                                                 {409, "Conflict"},
                                                                 {502, "Bad Gateway"},
                                                                 {503, "Service Unavailable"}})
        EXPECT_EQ(http_reason(static_cast<std::uint16_t>(status)), reason);
}

TEST(GatewayHttp, query_parameters_take_the_first_exact_name_and_decode_its_value) {
    std::optional<std::string> const query = "path=a%2Fb+c&path=x&Path=y&bare&odd=%zz&e=%C3%A9&bad=%ff";
    EXPECT_EQ(query_param(query, "path"), "a/b c");
    EXPECT_EQ(query_param(query, "Path"), "y");
    EXPECT_EQ(query_param(query, "bare"), std::nullopt);
    EXPECT_EQ(query_param(query, "odd"), "%zz");
    EXPECT_EQ(query_param(query, "e"), "\xC3\xA9");
    EXPECT_EQ(query_param(query, "bad"), "\xEF\xBF\xBD");
    EXPECT_EQ(query_param(std::nullopt, "path"), std::nullopt);
    EXPECT_EQ(query_param(std::string("q=a=b"), "q"), "a=b");
}

GatewayRequest request_with(std::vector<std::pair<std::string, std::string>> headers,
                            std::optional<std::string> query) {
    GatewayRequest request;
    request.method = "GET";
    request.path = "/x";
    request.headers = std::move(headers);
    request.query = std::move(query);
    return request;
}

TEST(GatewayAuth, accepts_exactly_the_credential_forms_of_the_token) {
    std::string const token = "0123456789abcdef";
    std::string const basic = runtime_basic_credential(token);
    EXPECT_EQ(runtime_basic_credential("s"), "b3BlbmNvZGU6cw==");
    // A Base64 "+" must arrive encoded: a raw one reads as a space.
    std::string const plus_token = ">>>";
    std::string const plus_basic = runtime_basic_credential(plus_token);
    ASSERT_NE(plus_basic.find('+'), std::string::npos);
    std::string encoded_plus_basic = plus_basic;
    encoded_plus_basic.replace(encoded_plus_basic.find('+'), 1, "%2B");

    struct Case {
        std::vector<std::pair<std::string, std::string>> headers;
        std::optional<std::string> query;
        std::string_view token;
        bool accepted;
    };
    Case const cases[] = {
        {{{"authorization", "Bearer " + token}}, std::nullopt, token, true},
        {{{"authorization", "Bearer    " + token + "  "}}, std::nullopt, token, true},
        {{{"authorization", "bearer " + token}}, std::nullopt, token, false},
        {{{"authorization", "Bearer " + token + "0"}}, std::nullopt, token, false},
        {{{"authorization", "Basic " + basic}}, std::nullopt, token, true},
        {{{"authorization", "Basic " + runtime_basic_credential("other")}}, std::nullopt, token, false},
        {{{"authorization", "Bearer wrong"}, {"authorization", "Bearer " + token}},
         std::nullopt,
         token,
         false},
        {{{"authorization", "Bearer wrong"}}, "token=" + token, token, true},
        {{}, "token=" + token, token, true},
        {{}, "auth_token=" + token, token, false},
        {{}, "auth_token=" + basic, token, true},
        {{}, "access_token=" + token, token, false},
        {{}, "auth_token=" + plus_basic, plus_token, false},
        {{}, "auth_token=" + encoded_plus_basic, plus_token, true},
        {{}, std::nullopt, token, false},
        // An empty token is never matched, not even by an empty credential.
        {{{"authorization", "Bearer "}}, "token=", "", false},
    };
    for (auto const& [headers, query, expected_token, accepted] : cases)
        EXPECT_EQ(check_gateway_auth(request_with(headers, query), expected_token), accepted)
            << (headers.empty() ? "" : headers[0].second) << " " << query.value_or("");
}

TEST(GatewaySettings, reads_hand_edited_files_by_the_same_rules_as_its_own) {
    struct Case {
        std::string text;
        GatewaySettings expected;
    };
    GatewaySettings defaults;
    GatewaySettings written;
    written.enabled = true;
    written.mode = "read-only";
    written.token = std::string(48, 'a');
    written.port = 4098;
    Case const cases[] = {
        {format_gateway_settings(written), written},
        {"enabled true\nlan yes\nmode READ-ONLY\n", defaults},
        {"token \nport \n", defaults},
        {"token  x\n",
         [] {
             GatewaySettings settings;
             settings.token = " x";
             return settings;
         }()},
        {"preferredPort +4098\r\nport 65536\n",
         [] {
             GatewaySettings settings;
             settings.preferred_port = 4098;
             return settings;
         }()},
        {"port -1\nport\t4098\nenabled 1\nenabled 0\nlan 1\nunknown 1\n",
         [] {
             GatewaySettings settings;
             settings.lan = true;
             return settings;
         }()},
        {"enabled 1\n\xff\n", defaults},
    };
    for (auto const& [text, expected] : cases)
        EXPECT_EQ(parse_gateway_settings(text), expected) << text;
    EXPECT_EQ(format_gateway_settings(GatewaySettings{}),
              "enabled 0\nlan 0\nmode full\ntoken \nport \npreferredPort \n");
}

TEST(GatewayPassThrough, paths_are_checked_as_the_agent_server_will_read_them) {
    struct Case {
        std::string_view raw;
        std::optional<std::string> decoded;
        std::string encoded;
    };
    Case const cases[] = {
        {"/%63onfig", "/config", "/config"},
        {"//config", "/config", "/config"},
        {"/%61uth/x", "/auth/x", "/auth/x"},
        {"/./config", std::nullopt, ""},
        {"/config/../auth/x", std::nullopt, ""},
        {"/config/%2e%2e/auth", std::nullopt, ""},
        {"/session/a%2Fb", "/session/a/b", "/session/a/b"},
        {"/session/a%20b/", "/session/a b/", "/session/a%20b/"},
        {"/file/%2563", "/file/%63", "/file/%2563"},
        {"/", "/", "/"},
        {"/au", "/au", "/au"},
    };
    for (auto const& [raw, decoded, encoded] : cases) {
        auto const normalised = normalise_forward_path(raw);
        ASSERT_EQ(normalised.has_value(), decoded.has_value()) << raw;
        if (normalised) {
            EXPECT_EQ(normalised->decoded, *decoded) << raw;
            EXPECT_EQ(normalised->encoded, encoded) << raw;
        }
    }
}

TEST(GatewayPassThrough, redacts_secret_sections_and_members_at_any_depth) {
    Json config = parse_json(R"({
        "provider":{"acme":{"options":{"apiKey":"k","baseURL":"u","region":"eu"},"name":"Acme",
                            "models":{"m":{"limit":{"context":5}}}}},
        "mcp":{"local":{"type":"local","command":["run"],"environment":{"GITHUB_PAT":"ghp"}},
               "remote":{"type":"remote","url":"https://x","headers":{"X-Custom":"h"}}},
        "list":[{"clientSecret":{"deep":1}},{"name":"n"}],
        "api_key":"a","api-key":"b","X-Api-Key":"c","Authorization":"d","maxTokens":7,"Pass_Word":"e",
        "model":"acme/m"})")
                      .value();
    redact_secrets(config);
    Json const expected = parse_json(R"({
        "provider":{"acme":{"options":{"apiKey":"__redacted__","baseURL":"__redacted__","region":"__redacted__"},
                            "name":"Acme","models":{"m":{"limit":{"context":5}}}}},
        "mcp":{"local":{"type":"local","command":["run"],"environment":{"GITHUB_PAT":"__redacted__"}},
               "remote":{"type":"remote","url":"https://x","headers":{"X-Custom":"__redacted__"}}},
        "list":[{"clientSecret":"__redacted__"},{"name":"n"}],
        "api_key":"__redacted__","api-key":"__redacted__","X-Api-Key":"__redacted__",
        "Authorization":"__redacted__","maxTokens":"__redacted__","Pass_Word":"__redacted__",
        "model":"acme/m"})")
                              .value();
    EXPECT_EQ(to_compact_json(config), to_compact_json(expected));
}

TEST(GatewayPassThrough, only_the_web_clients_agent_routes_pass) {
    struct Case {
        std::string_view method;
        std::string_view path;
        bool passes;
    };
    Case const cases[] = {
        {"GET", "/session", true},
        {"POST", "/session", true},
        {"GET", "/session/ses_1", true},
        {"DELETE", "/session/ses_1", true},
        {"POST", "/session/ses_1/prompt_async", true},
        {"PATCH", "/session/s/message/m/part/p", true},
        {"GET", "/event", true},
        {"GET", "/global/event", true},
        {"PATCH", "/global/config", true},
        {"POST", "/question/q/reject", true},
        {"POST", "/session/ses_1/message", false},
        {"POST", "/session/ses_1/unknown", false},
        {"PUT", "/session/ses_1", false},
        {"DELETE", "/api/credential/x", false},
        {"GET", "/file/content", false},
        {"POST", "/pty", false},
        {"GET", "/session/", false},
        {"GET", "/session/a/b", false},
        {"GET", "/Session", false},
        {"get", "/session", false},
        {"GET", "session", false},
        {"POST", "/mcp//auth", false},
    };
    for (auto const& [method, path, passes] : cases)
        EXPECT_EQ(is_web_client_agent_route(method, path), passes) << method << " " << path;
}

TEST(GatewayPassThrough, only_a_model_change_of_the_configuration_passes) {
    struct Case {
        std::string_view body;
        bool model_only;
    };
    Case const cases[] = {{R"({"model":"a/b"})", true},
                          {R"({"model":1})", true},
                          {R"({"model":"a/b","provider":{}})", false},
                          {"{}", false},
                          {R"(["model"])", false},
                          {"not json", false},
                          {"", false}};
    for (auto const& [body, model_only] : cases)
        EXPECT_EQ(is_model_only_config_patch(body), model_only) << body;
}

TEST(GatewayV1, small_readers_of_its_arguments) {
    EXPECT_EQ(percent_encode("a b%20~é"), "a%20b%2520~%C3%A9");
    EXPECT_EQ(upstream_request_path("/event", std::pair{std::string("directory"), std::string("/a b")}),
              "/event?directory=%2Fa%20b");
    EXPECT_EQ(parse_model_ref("a/b/c"), (Json{{"providerID", "a"}, {"modelID", "b/c"}}));
    for (std::string_view bad : {"ab", "/b", "a/"})
        EXPECT_EQ(parse_model_ref(bad), std::nullopt) << bad;
    struct Case {
        std::optional<std::string> text;
        std::optional<std::uint32_t> version;
    };
    Case const cases[] = {{"3", 3u},
                          {"+3", 3u},
                          {"4294967295", 4294967295u},
                          {"4294967296", std::nullopt},
                          {"-1", std::nullopt},
                          {"", std::nullopt},
                          {"+", std::nullopt},
                          {std::nullopt, std::nullopt},
                          {"3a", std::nullopt}};
    for (auto const& [text, version] : cases)
        EXPECT_EQ(parse_version_param(text), version) << text.value_or("(none)");
    EXPECT_EQ(body_string_field(R"({"text":"x","n":1})", "text"), "x");
    EXPECT_EQ(body_string_field(R"({"text":"x","n":1})", "n"), std::nullopt);
    EXPECT_EQ(body_string_field("nope", "text"), std::nullopt);
}

} // namespace
} // namespace tamsu
