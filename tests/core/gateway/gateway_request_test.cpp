#include "core/gateway/event_redaction.h"
#include "core/gateway/gateway_admission.h"
#include "core/gateway/gateway_agent_routes.h"
#include "core/gateway/gateway_auth.h"
#include "core/gateway/gateway_folders.h"
#include "core/gateway/gateway_http.h"
#include "core/gateway/gateway_redaction.h"
#include "core/gateway/gateway_settings.h"
#include "core/gateway/gateway_upstream.h"
#include "core/gateway/gateway_v1.h"
#include "core/gateway/json_redactor.h"
#include "core/runtime/agent_runtime.h"
#include "core/support/base64.h"
#include "core/support/percent_encoding.h"

#include <array>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

TEST(GatewayHeadReader, a_body_is_framed_by_its_length_or_in_chunks_and_never_by_both) {
    struct Case {
        std::string headers;
        GatewayHeadReader::Framing framing;
    };
    using Framing = GatewayHeadReader::Framing;
    Case const cases[] = {
        {"Content-Length: 3\r\n", Framing::Length},
        {"", Framing::Length},
        {"Transfer-Encoding: chunked\r\n", Framing::Chunked},
        {"transfer-encoding:  Chunked \r\n", Framing::Chunked},
        {"Transfer-Encoding: gzip\r\n", Framing::Unreadable},
        {"Transfer-Encoding: gzip, chunked\r\n", Framing::Unreadable},
        {"Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", Framing::Unreadable},
        {"Transfer-Encoding: chunked\r\nContent-Length: 3\r\n", Framing::Unreadable},
        {"Content-Length: 3\r\nTransfer-Encoding: chunked\r\n", Framing::Unreadable},
        // One length, said once: a second one, equal or not, or a list, is refused.
        {"Content-Length: 3\r\nContent-Length: 5\r\n", Framing::Unreadable},
        {"Content-Length: 3\r\ncontent-length: 3\r\n", Framing::Unreadable},
        {"Content-Length: 3, 3\r\n", Framing::Unreadable},
    };
    for (auto const& [headers, framing] : cases) {
        GatewayHeadReader reader{GatewayLimits{}};
        ASSERT_EQ(feed(reader, "POST /x HTTP/1.1\r\n" + headers + "\r\n"), GatewayHeadReader::Progress::Done);
        EXPECT_EQ(reader.framing(), framing) << headers;
    }
}

TEST(ChunkedBodyReader, reads_a_chunked_body_to_its_end_or_refuses_it) {
    GatewayLimits limits;
    limits.max_body = 16;
    limits.max_line = 32;
    using Progress = ChunkedBodyReader::Progress;
    struct Case {
        std::vector<std::string> pieces;
        Progress progress;
        std::string body;
    };
    Case const cases[] = {
        {{"5\r\nhello\r\n0\r\n\r\n"}, Progress::Done, "hello"},
        {{"5;name=x\r\nhel", "lo\r\n6\r", "\n world\r\n0\r\nT: 1\r\n\r\n"}, Progress::Done, "hello world"},
        {{"A\r\n0123456789\r\n0\n\n"}, Progress::Done, "0123456789"},
        {{"0\r\n\r\n"}, Progress::Done, ""},
        // Never ended: more is awaited, and the caller's deadline ends it.
        {{"5\r\nhello\r\n"}, Progress::More, "hello"},
        {{"5\r\nhello"}, Progress::More, "hello"},
        {{"x\r\n"}, Progress::Bad, ""},
        {{"\r\n"}, Progress::Bad, ""},
        {{"-1\r\n"}, Progress::Bad, ""},
        {{"5\r\nhelloX\r\n"}, Progress::Bad, "hello"},
        {{"11\r\n"}, Progress::Bad, ""},
        {{"8\r\n01234567\r\n9\r\n"}, Progress::Bad, "01234567"},
        {{"FFFFFFFFFFFFFFFFF\r\n"}, Progress::Bad, ""},
        {{"1" + std::string(40, ' ') + "\r\n"}, Progress::Bad, ""},
        {{"0\r\nX: " + std::string(14, 'a') + "\r\n\r\n"}, Progress::Bad, ""},
    };
    for (auto const& [pieces, progress, body] : cases) {
        ChunkedBodyReader reader(limits);
        std::string received;
        Progress last = Progress::More;
        for (std::string const& piece : pieces) {
            std::string_view bytes = piece;
            last = reader.add(bytes, &received);
            if (last != Progress::More)
                break;
        }
        EXPECT_EQ(last, progress) << pieces.front();
        EXPECT_EQ(received, body) << pieces.front();
    }
    ChunkedBodyReader reader(limits);
    std::string_view bytes = "1\r\na\r\n0\r\n\r\nGET /next";
    EXPECT_EQ(reader.add(bytes, nullptr), Progress::Done);
    EXPECT_EQ(bytes, "GET /next") << "what follows the body is left unread";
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
        {{{"authorization", "bearer " + token}}, std::nullopt, token, true},
        {{{"authorization", "BEARER " + token}}, std::nullopt, token, true},
        {{{"authorization", "basic " + basic}}, std::nullopt, token, true},
        {{{"authorization", "Bearer" + token}}, std::nullopt, token, false},
        {{{"authorization", "Bearer " + token + "0"}}, std::nullopt, token, false},
        {{{"authorization", "Basic " + basic}}, std::nullopt, token, true},
        {{{"authorization", "Basic " + runtime_basic_credential("other")}}, std::nullopt, token, false},
        {{{"authorization", "Basic " + encode_base64("someone:" + token)}}, std::nullopt, token, true},
        {{{"authorization", "Basic " + encode_base64(token)}}, std::nullopt, token, false},
        {{{"authorization", "Basic " + encode_base64(":" + token + "x")}}, std::nullopt, token, false},
        {{{"authorization", "Basic not base64!"}}, std::nullopt, token, false},
        {{{"authorization", "Bearer wrong"}, {"authorization", "Bearer " + token}},
         std::nullopt,
         token,
         false},
        {{{"authorization", "Bearer wrong"}}, "token=" + token, token, true},
        {{}, "token=" + token, token, true},
        {{}, "auth_token=" + token, token, false},
        {{}, "auth_token=" + basic, token, true},
        {{}, "auth_token=" + percent_encode(encode_base64("someone:" + token)), token, true},
        {{}, "auth_token=" + percent_encode(encode_base64("opencode:" + token + "x")), token, false},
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

// Whether the peer of a connected socket pair saw its socket shut down.
bool shut_down(int peer) {
    pollfd wanted{peer, POLLIN | POLLRDHUP, 0};
    return ::poll(&wanted, 1, 0) == 1 && (wanted.revents & (POLLRDHUP | POLLHUP)) != 0;
}

TEST(GatewayAdmission, the_oldest_stranger_gives_way_and_only_users_take_slots) {
    GatewayAdmission admission(2, 4);
    std::vector<std::array<int, 2>> pairs(4);
    for (auto& pair : pairs)
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair.data()), 0);
    std::uint64_t const first = admission.admit(pairs[0][0], "10.0.0.1");
    std::uint64_t const second = admission.admit(pairs[1][0], "10.0.0.1");
    EXPECT_FALSE(shut_down(pairs[0][1]));
    std::uint64_t const third = admission.admit(pairs[2][0], "10.0.0.2");
    EXPECT_TRUE(shut_down(pairs[0][1])) << "the oldest stranger gave way";
    EXPECT_FALSE(shut_down(pairs[1][1]));
    EXPECT_FALSE(admission.promote(first)) << "it lost its place";
    EXPECT_TRUE(admission.promote(second));
    std::uint64_t const fourth = admission.admit(pairs[3][0], "10.0.0.1");
    EXPECT_FALSE(shut_down(pairs[2][1])) << "a user no longer counts among the strangers";
    EXPECT_TRUE(admission.promote(third));

    // Of four slots, one for each other address and one kept for the desktop's own.
    std::uint64_t const own = admission.admit(-1, "127.0.0.1");
    EXPECT_FALSE(admission.promote(fourth)) << "10.0.0.1 holds its share";
    EXPECT_EQ(admission.users(), 2u);
    admission.leave(second);
    EXPECT_TRUE(admission.promote(fourth));
    EXPECT_TRUE(admission.promote(own));
    for (auto const& pair : pairs) {
        ::close(pair[0]);
        ::close(pair[1]);
    }
}

TEST(GatewayAdmission,
     each_other_address_takes_a_small_share_streams_leave_room_and_the_desktop_keeps_its_own) {
    using Use = GatewayAdmission::Use;
    GatewayAdmission admission(1000, 16);
    ASSERT_EQ(admission.share(), 2u);
    ASSERT_EQ(admission.stream_share(), 1u);
    ASSERT_EQ(admission.kept_for_own(), 2u);
    ASSERT_EQ(admission.stream_pool(), 8u);
    auto const promoted = [&](std::string const& address, Use use) {
        return admission.promote(admission.admit(-1, address), use);
    };
    auto const address = [](int index) { return "10.0.0." + std::to_string(index); };
    // Seven machines hold all they may: a stream each (a second is refused) and a short request.
    for (int index = 0; index < 7; ++index) {
        EXPECT_TRUE(promoted(address(index), Use::Stream)) << index;
        EXPECT_FALSE(promoted(address(index), Use::Stream)) << index;
        EXPECT_TRUE(promoted(address(index), Use::Short)) << index;
        EXPECT_FALSE(promoted(address(index), Use::Short)) << index;
    }
    EXPECT_FALSE(promoted(address(7), Use::Short)) << "the last slots are kept for the desktop";
    EXPECT_TRUE(promoted("127.0.0.1", Use::Stream));
    EXPECT_TRUE(promoted("::1", Use::Short));
    EXPECT_FALSE(promoted("127.0.0.1", Use::Short)) << "every slot is taken";

    // Streams of all the others together leave room for short requests.
    GatewayAdmission streams(1000, 16);
    for (int index = 0; index < 8; ++index)
        EXPECT_TRUE(streams.promote(streams.admit(-1, address(index)), Use::Stream)) << index;
    EXPECT_FALSE(streams.promote(streams.admit(-1, address(8)), Use::Stream));
    EXPECT_TRUE(streams.promote(streams.admit(-1, address(8)), Use::Short));
    EXPECT_TRUE(streams.promote(streams.admit(-1, "127.0.0.1"), Use::Stream))
        << "the desktop's are not counted";

    // A request waits for a slot to come free, a stream among them; a stream beyond its
    // address's streams does not wait, as those end only when their clients leave.
    for (Use const use : {Use::Short, Use::Stream}) {
        GatewayAdmission one(10, 16);
        std::vector<std::uint64_t> holders;
        for (int held = 0; held < 2; ++held) {
            holders.push_back(one.admit(-1, address(1)));
            ASSERT_TRUE(one.promote(holders.back()));
        }
        std::uint64_t const waiter = one.admit(-1, address(1));
        std::thread leaving([&] { one.leave(holders.front()); });
        EXPECT_TRUE(one.promote(waiter, use, std::chrono::hours(1)))
            << (use == Use::Stream ? "stream" : "short");
        leaving.join();
        if (use == Use::Stream) {
            EXPECT_FALSE(one.promote(one.admit(-1, address(1)), Use::Stream, std::chrono::hours(1)));
        }
    }

    struct Request {
        std::string_view method;
        std::string_view path;
        bool stream;
    };
    for (auto const& [method, path, stream] :
         {Request{"GET", "/event", true}, Request{"GET", "/global/event", true},
          Request{"GET", "/api/session/s/event", true}, Request{"GET", "/v1/events", true},
          Request{"GET", "/event/", true}, Request{"POST", "/event", false},
          Request{"GET", "/session", false}, Request{"GET", "/eventual", false}})
        EXPECT_EQ(is_stream_request(method, path), stream) << method << " " << path;
}

TEST(GatewaySettings, reads_hand_edited_files_by_the_same_rules_as_its_own) {
    struct Case {
        std::string text;
        GatewaySettings expected;
    };
    GatewaySettings defaults;
    // A file whose mode cannot be read grants no more than reading.
    GatewaySettings const unreadable = [] {
        GatewaySettings settings;
        settings.mode = "read-only";
        settings.mode_unreadable = true;
        return settings;
    }();
    GatewaySettings written;
    written.enabled = true;
    written.mode = "read-only";
    written.token = std::string(48, 'a');
    written.port = 4098;
    Case const cases[] = {
        {format_gateway_settings(written), written},
        {"", defaults},
        {"enabled true\nlan yes\nmode READ-ONLY\n", unreadable},
        {"mode full\ntoken \nport \n", defaults},
        {"mode full\ntoken  x\n",
         [] {
             GatewaySettings settings;
             settings.token = " x";
             return settings;
         }()},
        {"mode full\npreferredPort +4098\r\nport 65536\n",
         [] {
             GatewaySettings settings;
             settings.preferred_port = 4098;
             return settings;
         }()},
        {"mode full\nport -1\nport\t4098\nenabled 1\nenabled 0\nlan 1\nunknown 1\n",
         [] {
             GatewaySettings settings;
             settings.lan = true;
             return settings;
         }()},
        {"enabled 1\n\xff\n", defaults},
        // Torn while written, or a mode no release wrote.
        {"enabled 0\nlan 0\nmode read-o", unreadable},
        {"enabled 0\nlan 0\nmo", unreadable},
        {"enabled 0\nlan 0\nmode \ntoken \n", unreadable},
        {"mode read\n", unreadable},
        {"mode full\nmode read\n", unreadable},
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

// The answer as the relay reads it: cut in two at every byte and in pieces of a few sizes, so that
// every secret lies across a read's end once. What goes on after each read is where the whole
// answer's redaction starts, so no byte of a secret leaves before its member and text are judged.
void expect_redacted_however_read(std::string_view body, std::string const& expected) {
    EXPECT_EQ(redacted_json_body(body), expected) << body;
    auto const read_in = [&](std::vector<std::size_t> const& ends, std::string const& how) {
        JsonRedactor redactor;
        std::string out;
        std::size_t from = 0;
        for (std::size_t const end : ends) {
            ASSERT_TRUE(redactor.take(body.substr(from, end - from), out)) << body << how;
            ASSERT_TRUE(expected.starts_with(out)) << body << how << ": went on early: " << out;
            from = end;
        }
        EXPECT_TRUE(redactor.finish(out)) << body << how;
        EXPECT_EQ(out, expected) << body << how;
    };
    for (std::size_t cut = 1; cut < body.size(); ++cut)
        read_in({cut, body.size()}, " cut at " + std::to_string(cut));
    for (std::size_t piece = 1; piece <= 5; ++piece) {
        std::vector<std::size_t> ends;
        for (std::size_t end = piece; end < body.size() + piece; end += piece)
            ends.push_back(std::min(end, body.size()));
        read_in(ends, " in pieces of " + std::to_string(piece));
    }
}

TEST(GatewayPassThrough, redacts_secret_sections_and_members_at_any_depth) {
    std::string_view const config = R"({
        "provider":{"acme":{"options":{"apiKey":"k","baseURL":"u","region":"eu"},"name":"Acme",
                            "models":{"m":{"limit":{"context":5}}}}},
        "mcp":{"local":{"type":"local","command":["run"],"environment":{"GITHUB_PAT":"ghp"}},
               "remote":{"type":"remote","url":"https://x","headers":{"X-Custom":"h"}}},
        "list":[{"clientSecret":{"deep":1}},{"name":"n"}],
        "api_key":"a","api-key":"b","X-Api-Key":"c","Authorization":"d","maxTokens":7,"Pass_Word":"e",
        "model":"acme/m"})";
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
    expect_redacted_however_read(config, to_compact_json(expected));
}

TEST(GatewayPassThrough, redacts_secrets_by_what_texts_mean) {
    struct Case {
        std::string_view value;
        std::string_view redacted;
    };
    Case const cases[] = {
        // Addresses: user information, and query parameters with secret names.
        {R"({"url":"https://user:pw@mcp.example/sse?api_key=k1&region=eu"})",
         R"({"url":"https://__redacted__@mcp.example/sse?api_key=__redacted__&region=eu"})"},
        {R"({"url":"https://mcp.example/x?Access-Token=t&sig=s#top"})",
         R"({"url":"https://mcp.example/x?Access-Token=__redacted__&sig=__redacted__#top"})"},
        {R"({"baseURL":"http://127.0.0.1:9/v1"})", R"({"baseURL":"http://127.0.0.1:9/v1"})"},
        {R"({"url":"https://x"})", R"({"url":"https://x"})"},
        // A command as its words.
        {R"({"command":["npx","server","--token","t1","--port","3"]})",
         R"({"command":["npx","server","--token","__redacted__","--port","3"]})"},
        {R"({"command":["run","--api-key=k2","GITHUB_PAT=g","MODE=fast"]})",
         R"({"command":["run","--api-key=__redacted__","GITHUB_PAT=__redacted__","MODE=fast"]})"},
        {R"({"command":["curl","-H","Authorization: Bearer b1","https://a:b@h/"]})",
         R"({"command":["curl","-H","Authorization: __redacted__","https://__redacted__@h/"]})"},
        // A command, or a template, as one text.
        {R"({"template":"server --secret s1 --verbose API_KEY=k3 run"})",
         R"({"template":"server --secret __redacted__ --verbose API_KEY=__redacted__ run"})"},
        {R"({"template":"call it with\nAuthorization: Bearer b2\nthen stop"})",
         R"({"template":"call it with\nAuthorization: __redacted__\nthen stop"})"},
        {R"({"description":"send Bearer b3 along"})", R"({"description":"send Bearer __redacted__ along"})"},
        {R"({"prompt":"see url=\"https://u:p@h/?token=t\" now"})",
         R"({"prompt":"see url=\"https://__redacted__@h/?token=__redacted__\" now"})"},
        // What the members' names already say.
        {R"({"mcp":{"m":{"headers":{"X-Trace":"x"},"environment":{"HOME":"/h"}}}})",
         R"({"mcp":{"m":{"headers":{"X-Trace":"__redacted__"},"environment":{"HOME":"__redacted__"}}}})"},
        {R"([{"name":"build","description":"plain words stay","command":["make","-j","4"]}])",
         R"([{"name":"build","description":"plain words stay","command":["make","-j","4"]}])"},
    };
    for (auto const& [value, expected] : cases) {
        expect_redacted_however_read(value, to_compact_json(parse_json(expected).value()));
    }
}

TEST(GatewayPassThrough, redacts_every_shape_a_secret_travels_in) {
    struct Case {
        std::string_view value;
        std::string_view redacted;
    };
    Case const cases[] = {
        // Addresses: a key in the path, signature and code parameters, a fragment with a token.
        {R"({"url":"https://mcp.example/mcp/sk-abcdef0123456789abcd/sse"})",
         R"({"url":"https://mcp.example/mcp/__redacted__/sse"})"},
        {R"({"url":"https://h.example/hook/T01ABCD2345EFGH6789IJKLMN/x"})",
         R"({"url":"https://h.example/hook/__redacted__/x"})"},
        {R"({"url":"https://h.example/cb?code=c1&state=ok&sig=s2&v=3#access_token=t3"})",
         R"({"url":"https://h.example/cb?code=__redacted__&state=ok&sig=__redacted__&v=3#__redacted__"})"},
        {R"({"url":"https://h.example/x?q=Zk3j9QmL2xV8pR4tW7yB1nC6"})",
         R"({"url":"https://h.example/x?q=__redacted__"})"},
        {R"({"url":"https://api.example/v1/models/claude-3-5-sonnet-20241022?api-version=2024-02-15"})",
         R"({"url":"https://api.example/v1/models/claude-3-5-sonnet-20241022?api-version=2024-02-15"})"},
        // Commands: short flags, joined values, a licence, a user with a password.
        {R"({"command":["mysql","-p","pw1","-uadmin:pw2","-ppw3","--license","lic1","--user","a:pw4"]})",
         R"({"command":["mysql","-p","__redacted__","-uadmin:__redacted__","-p__redacted__","--license",)"
         R"("__redacted__","--user","__redacted__"]})"},
        {R"({"command":"mysql -p pw1 -uadmin:pw2 --license lic1 run"})",
         R"({"command":"mysql -p __redacted__ -uadmin:__redacted__ --license __redacted__ run"})"},
        {R"({"description":"pick -p for ports"})", R"({"description":"pick -p for ports"})"},
        // Sections that hold an environment or a request's extras, wherever they sit.
        {R"({"lsp":{"x":{"command":["x-ls"],"env":{"TOKENLESS":"v"},"initialization":{"licenseKey":"k"}}}})",
         R"({"lsp":{"x":{"command":["x-ls"],"env":{"TOKENLESS":"__redacted__"},)"
         R"("initialization":{"licenseKey":"__redacted__"}}}})"},
        {R"({"build":{"request":{"body":{"reasoningEffort":"high","extra":"e"}}}})",
         R"({"build":{"request":{"body":{"reasoningEffort":"__redacted__","extra":"__redacted__"}}}})"},
        // A provider's error as a message carries it.
        {R"({"info":{"error":{"name":"APIError","data":{"message":"Incorrect API key provided: sk-proj-abcdefghij1234567890",)"
         R"("statusCode":401,"metadata":{"url":"https://u:p@api.example/v1/chat?api_key=k1"},)"
         R"("responseHeaders":{"set-cookie":"c"},"responseBody":"{\"key\":\"k2\"}"}}}})",
         R"({"info":{"error":{"name":"APIError","data":{"message":"Incorrect API key provided: __redacted__",)"
         R"("statusCode":401,"metadata":{"url":"https://__redacted__@api.example/v1/chat?api_key=__redacted__"},)"
         R"("responseHeaders":{"set-cookie":"__redacted__"},"responseBody":"__redacted__"}}}})"},
        // What the web client needs stays: usage counts, question choices, identifiers, texts.
        {R"({"id":"msg_01JABCDEF0123456789XYZ","tokens":{"input":5,"output":7,"cache":{"read":1}},)"
         R"("questions":[{"question":"Which?","options":[{"label":"A","description":"first"}]}],)"
         R"("text":"Write hello.txt"})",
         R"({"id":"msg_01JABCDEF0123456789XYZ","tokens":{"input":5,"output":7,"cache":{"read":1}},)"
         R"("questions":[{"question":"Which?","options":[{"label":"A","description":"first"}]}],)"
         R"("text":"Write hello.txt"})"},
        {R"({"text":"the key is ghp_abcdefghijklmnopqrstuvwxyz0123"})",
         R"({"text":"the key is __redacted__"})"},
    };
    for (auto const& [value, expected] : cases) {
        expect_redacted_however_read(value, to_compact_json(parse_json(expected).value()));
    }
}

TEST(GatewayPassThrough, a_json_answer_is_redacted_alike_however_its_bytes_arrive) {
    // Escapes, a name given by escapes, nesting, numbers and literals, a command's words and text
    // outside the ASCII range.
    std::string const body =
        " {\"list\":[{\"api\\u005fkey\":{\"deep\":[1,\"x\"]},\"n\":-1.5e3},true,null],"
        "\"command\":[\"run\",\"--token\",\"t\\\"1\",\"-j\",4],\"env\":{\"HOME\":\"/h\"},"
        "\"text\":\"caf\xc3\xa9 \\ud83d\\ude00 line\\nAuthorization: Bearer b\\u0001\"} ";
    std::string const expected =
        "{\"list\":[{\"api_key\":\"__redacted__\",\"n\":-1.5e3},true,null],"
        "\"command\":[\"run\",\"--token\",\"__redacted__\",\"-j\",4],"
        "\"env\":{\"HOME\":\"__redacted__\"},"
        "\"text\":\"caf\xc3\xa9 \xf0\x9f\x98\x80 line\\nAuthorization: __redacted__\"}";
    EXPECT_EQ(redacted_json_body(body), expected);
    for (std::size_t piece = 1; piece <= 7; ++piece) {
        JsonRedactor redactor;
        std::string out;
        for (std::size_t at = 0; at < body.size(); at += piece)
            ASSERT_TRUE(redactor.take(std::string_view(body).substr(at, piece), out)) << piece;
        EXPECT_TRUE(redactor.finish(out));
        EXPECT_EQ(out, expected) << "in pieces of " << piece;
    }
}

TEST(GatewayPassThrough, a_json_answer_stops_at_what_is_no_json_or_too_long_a_token) {
    std::string_view const bad[] = {
        "",           "{",          "{\"a\":1,}", "[1,]",        "{\"a\" 1}", "[01]",          "[1.]",
        "[tru]",      "{\"a\":1}}", "{} x",       "[\"a\x01\"]", "[\"\\x\"]", "[\"\\ud800\"]", "[\"\xc3\"]",
        "[\"\xff\"]", "{'a':1}",
    };
    for (std::string_view const text : bad) {
        EXPECT_EQ(redacted_json(text), std::nullopt) << text;
        EXPECT_EQ(redacted_json_body(text), "{}") << text;
    }
    // As deep as the JSON reader goes, and one deeper.
    std::size_t const deepest = 1000;
    std::string const deep = std::string(deepest, '[') + std::string(deepest, ']');
    EXPECT_EQ(redacted_json(deep), deep);
    std::string const too_deep = "[" + deep + "]";
    EXPECT_EQ(redacted_json(too_deep), std::nullopt);
    JsonRedactor redactor(16);
    std::string out;
    EXPECT_TRUE(redactor.take("[\"short\",\"", out));
    EXPECT_EQ(out, "[\"short\"");
    EXPECT_FALSE(redactor.take(std::string(20, 'x'), out)) << "a string past the bound";
    EXPECT_FALSE(redactor.take("\"]", out));
    EXPECT_EQ(out, "[\"short\"") << "nothing more goes";
}

TEST(GatewayPassThrough, an_event_stream_is_redacted_event_by_event_and_what_cannot_be_read_is_dropped) {
    std::string const key = "sk-abcdefghij0123456789";
    std::string const event =
        R"(data: {"type":"session.error","properties":{"error":{"data":{"message":")" + key + R"("}}}})";
    EventStreamRedactor redactor(256);
    // An event split anywhere comes out whole once it ends, and not before.
    EXPECT_EQ(redactor.take(event.substr(0, 20)), "");
    EXPECT_EQ(redactor.take(event.substr(20) + "\r\n"), "");
    EXPECT_EQ(redactor.take("\r\n"),
              R"(data: {"type":"session.error","properties":{"error":{"data":{"message":"__redacted__"}}}})"
              "\n\n");
    EXPECT_EQ(redactor.take("event: x\nid: 3\ndata: {\"a\":\ndata: 1}\n\n"),
              "event: x\nid: 3\ndata: {\"a\":1}\n\n");
    EXPECT_EQ(redactor.take(": ping\n\n"), ":\n\n");
    EXPECT_EQ(redactor.take("data: " + key + "\n\n"), "") << "data that is no JSON";
    EXPECT_EQ(redactor.take("data: {\"big\":\"" + std::string(300, 'x') + "\"}\n\n"), "") << "past the bound";
    EXPECT_EQ(redactor.take("Authorization: Bearer " + key + "\n\n"), "") << "no field of an event";
    EXPECT_EQ(redactor.take("data: {}\n\n"), "data: {}\n\n") << "and the stream goes on";
}

TEST(GatewayPassThrough, keeps_credentials_configuration_and_terminals_from_the_agent_server) {
    struct Case {
        std::string_view method;
        std::string_view path;
        std::string_view body;
        std::optional<std::string_view> full;
        std::optional<std::string_view> read_only;
    };
    std::optional<std::string_view> const passes;
    std::string_view const desktop = "managed on the desktop";
    std::string_view const config = "provider/model config is managed on the desktop";
    std::string_view const credentials = "credentials are managed on the desktop";
    std::string_view const integrations = "integrations are managed on the desktop";
    std::string_view const terminals = "terminals and shells need a token with full access";
    Case const cases[] = {
        {"GET", "/session", "", passes, passes},
        {"POST", "/session", "{}", passes, passes},
        {"GET", "/config", "", passes, passes},
        {"GET", "/global/config", "", passes, passes},
        {"GET", "/provider/auth", "", passes, passes},
        {"GET", "/agent", "", passes, passes},
        {"GET", "/mcp", "", passes, passes},
        {"GET", "/file/content", "", passes, passes},
        {"PATCH", "/global/config", R"({"model":"a/b"})", passes, passes},
        {"POST", "/session/s/message", "{}", passes, passes},
        {"PUT", "/auth/acme", "{}", desktop, desktop},
        {"GET", "/authorize", "", desktop, desktop},
        {"PATCH", "/config", R"({"model":"a/b"})", config, config},
        {"PATCH", "/global/config", R"({"model":"a/b","x":1})", config, config},
        {"POST", "/provider/acme/oauth/authorize", "{}", config, config},
        {"DELETE", "/provider/acme", "", config, config},
        {"POST", "/mcp/gh/auth", "", credentials, credentials},
        {"POST", "/mcp/gh/auth/callback", "{}", credentials, credentials},
        {"DELETE", "/MCP/gh/Auth", "", credentials, credentials},
        {"POST", "/mcp", "{}", integrations, integrations},
        {"POST", "/mcp/gh/connect", "", passes, passes},
        {"POST", "/experimental/console/switch", "{}", credentials, credentials},
        {"GET", "/pty", "", passes, terminals},
        {"GET", "/pty/p1/connect", "", passes, terminals},
        {"POST", "/pty", "{}", passes, terminals},
        {"POST", "/session/s/shell", "{}", passes, terminals},
        {"POST", "/session/s/command", "{}", passes, terminals},
        {"GET", "/api/credential/c1", "", credentials, credentials},
        {"PUT", "/api/credential/c1", "{}", credentials, credentials},
        {"GET", "/api/integration", "", passes, passes},
        {"POST", "/api/integration/gh/connect/key", "{}", integrations, integrations},
        {"PATCH", "/api/provider/acme", "{}", config, config},
        {"GET", "/api/provider", "", passes, passes},
        {"GET", "/api/pty/p1/connect", "", passes, terminals},
        {"POST", "/api/shell", "{}", passes, terminals},
        {"POST", "/api/session/s/prompt", "{}", passes, passes},
    };
    for (auto const& [method, path, body, full, read_only] : cases) {
        for (bool const reading_only : {false, true}) {
            auto const refusal = agent_route_refusal(method, path, body, reading_only);
            auto const expected = reading_only ? read_only : full;
            EXPECT_EQ(refusal.has_value(), expected.has_value())
                << method << " " << path << " " << reading_only;
            if (refusal && expected) {
                EXPECT_EQ(refusal->status, 403);
                EXPECT_EQ(refusal->message, *expected) << method << " " << path;
            }
        }
    }
    for (std::string_view const path : {"/config/providers", "/global/config", "/agent", "/command", "/mcp",
                                        "/mcp/gh/status", "/Agent", "/api/provider", "/api/integration"})
        EXPECT_TRUE(is_configuration_answer_path(path)) << path;
    for (std::string_view const path : {"/session", "/agents", "/commander", "/event"})
        EXPECT_FALSE(is_configuration_answer_path(path)) << path;
}

TEST(GatewayPassThrough, a_request_names_its_folder_as_the_agent_server_reads_it) {
    struct Case {
        std::optional<std::string> query;
        std::optional<std::string> header;
        std::optional<std::string> named;
    };
    Case const cases[] = {
        {"directory=%2Fw%2Fa+b", std::nullopt, "/w/a b"},
        {"location%5Bdirectory%5D=%2Fw", std::nullopt, "/w"},
        {"directory=&x=1", "%2Fh%20d", "/h d"},
        {std::nullopt, "/h/raw", "/h/raw"},
        {std::nullopt, "%2Fh%zz", "%2Fh%zz"},
        {std::nullopt, "%2Fh%FF", "%2Fh%FF"},
        {"dir=%2Fw", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (auto const& [query, header, named] : cases) {
        GatewayRequest request;
        request.query = query;
        if (header)
            request.headers.emplace_back("x-opencode-directory", *header);
        EXPECT_EQ(named_agent_folder(request), named) << query.value_or("") << " " << header.value_or("");
    }
    EXPECT_EQ(
        query_with_folder(std::string("a=1&directory=%2Fx&location[directory]=%2Fy&b"), "/session", "/w s"),
        "a=1&b&directory=%2Fw%20s");
    EXPECT_EQ(query_with_folder(std::nullopt, "/api/session", "/w"),
              "directory=%2Fw&location%5Bdirectory%5D=%2Fw");
    GatewayRequest elsewhere;
    elsewhere.query = "workspace=wrk_1";
    EXPECT_TRUE(names_agent_workspace(elsewhere));
    elsewhere.query = "location%5Bworkspace%5D=wrk_1";
    EXPECT_TRUE(names_agent_workspace(elsewhere));
    elsewhere.query.reset();
    EXPECT_FALSE(names_agent_workspace(elsewhere));
    elsewhere.headers.emplace_back("x-opencode-workspace", "wrk_1");
    EXPECT_TRUE(names_agent_workspace(elsewhere));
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
