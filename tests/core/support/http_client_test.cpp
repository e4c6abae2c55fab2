/*
 * Sends requests to local servers that answer from a script and keep the text of what they
 * receive. The cases read those requests to see which headers, method and body are carried across
 * a redirect, and read the result for the final status, body or error. The last ones cover bodies
 * handed over in pieces and the bounds that end an exchange early.
 */
#include "core/support/ascii_text.h"
#include "core/support/http_client.h"
#include "tests/fakes/local_http_server.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::LocalHttpServer;
using Response = LocalHttpServer::Response;

// Every credential header that the client knows, and one ordinary header that must follow.
HttpRequest request_with_credentials(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    // Each credential's value contains the word secret and the ordinary header's does not;
    // carries_a_credential relies on that.
    request.headers = {{"Authorization", "Bearer secret-token"},
                       {"x-api-key", "secret-x"},
                       {"api-key", "secret-azure"},
                       {"Cookie", "session=secret-cookie"},
                       {"X-Trace", "kept"}};
    return request;
}

// Looks for the header names at the start of a line, whatever their case, and then for the secret
// values anywhere, so a credential that ended up in the URL or under another name is found too.
// The line break before each name keeps api-key from matching the end of x-api-key.
bool carries_a_credential(std::string const& head) {
    std::string const lower = to_ascii_lower(head);
    for (char const* name : {"\r\nauthorization:", "\r\nx-api-key:", "\r\napi-key:", "\r\ncookie:"})
        if (lower.find(name) != std::string::npos)
            return true;
    return head.find("secret") != std::string::npos;
}

// The location may be a full URL, which can lead to another origin, or a bare path, which stays on
// the same one.
Response redirect_to(int status, std::string location) {
    return {status, "", std::chrono::milliseconds(0), std::move(location)};
}

TEST(HttpClient, a_redirect_to_another_origin_carries_no_credentials) {
    LocalHttpServer other_port(Response{200, "moved here"});
    ASSERT_TRUE(other_port.bound());
    // Another loopback address is another host, here on the same port as the first server.
    LocalHttpServer other_host({{200, "moved here"}}, "127.0.0.2", other_port.port());
    if (!other_host.bound())
        GTEST_SKIP() << "127.0.0.2 cannot be bound on this machine";

    struct Case {
        char const* what;
        LocalHttpServer* target;
        int status;
    };
    for (Case const& test :
         {Case{"another port", &other_port, 302}, Case{"another port", &other_port, 307},
          Case{"another host", &other_host, 301}, Case{"another host", &other_host, 308}}) {
        // Each target serves two of the rows, so its list of requests grows from row to row and
        // only the increase belongs to this one.
        auto const seen_before = test.target->requests().size();
        LocalHttpServer origin({redirect_to(test.status, test.target->base_url() + "/new")});
        auto const response = send_http_request(request_with_credentials(origin.base_url() + "/old"));
        ASSERT_TRUE(response) << response.error().text();
        EXPECT_EQ(response->status, 200) << test.what;
        EXPECT_EQ(response->body, "moved here") << test.what;

        ASSERT_EQ(origin.requests().size(), 1u);
        // The origin must have received the credentials, or their absence at the target would
        // prove nothing.
        EXPECT_NE(origin.requests()[0].find("x-api-key: secret-x"), std::string::npos)
            << origin.requests()[0];
        // This name is also the tail of x-api-key, but the value differs, so the search cannot be
        // met by that header.
        EXPECT_NE(origin.requests()[0].find("api-key: secret-azure"), std::string::npos)
            << origin.requests()[0];
        auto const requests = test.target->requests();
        ASSERT_EQ(requests.size(), seen_before + 1) << test.what;
        std::string const& followed = requests.back();
        EXPECT_TRUE(followed.starts_with("GET /new ")) << followed;
        EXPECT_FALSE(carries_a_credential(followed)) << test.what << " " << test.status << "\n" << followed;
        EXPECT_NE(followed.find("X-Trace: kept"), std::string::npos) << followed;
    }
}

TEST(HttpClient, a_redirect_within_the_origin_keeps_the_credentials) {
    // The responses are given out in order, one per request.
    LocalHttpServer server({redirect_to(302, "/new"), {200, "here"}});
    auto const response = send_http_request(request_with_credentials(server.base_url() + "/old"));
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->body, "here");
    auto const requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[1].starts_with("GET /new ")) << requests[1];
    for (char const* header : {"Authorization: Bearer secret-token", "x-api-key: secret-x",
                               "api-key: secret-azure", "Cookie: session=secret-cookie"})
        EXPECT_NE(requests[1].find(header), std::string::npos) << header << "\n" << requests[1];
}

TEST(HttpClient, credentials_once_withheld_stay_withheld_when_a_redirect_comes_back) {
    // Each server's redirect needs the other's address, so the origin starts with a response that
    // is not used and gets its real ones once the foreign server is running.
    LocalHttpServer origin(Response{200, "unused"});
    // The foreign server chooses where the exchange goes next: back to the origin.
    LocalHttpServer foreign({redirect_to(302, origin.base_url() + "/chosen-elsewhere")});
    origin.set_responses({redirect_to(302, foreign.base_url() + "/x"), {200, "back"}});

    auto const response = send_http_request(request_with_credentials(origin.base_url() + "/first"));
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->body, "back");
    auto const requests = origin.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(carries_a_credential(requests[0])) << requests[0];
    EXPECT_TRUE(requests[1].starts_with("GET /chosen-elsewhere ")) << requests[1];
    // A client that compared each target with the first origin alone would send the credentials
    // again here, to a path the foreign server picked.
    EXPECT_FALSE(carries_a_credential(requests[1])) << requests[1];
}

TEST(HttpClient, the_method_after_a_redirect_follows_the_status) {
    struct Case {
        int status;
        char const* followed_as;
    };
    // 301, 302 and 303 turn the POST into a GET without a body, while 307 and 308 repeat both
    // method and body.
    for (Case const& test : {Case{301, "GET /new "}, Case{302, "GET /new "}, Case{303, "GET /new "},
                             Case{307, "POST /new "}, Case{308, "POST /new "}}) {
        LocalHttpServer server({redirect_to(test.status, "/new"), {200, "done"}});
        HttpRequest request;
        request.method = "POST";
        request.url = server.base_url() + "/old";
        request.headers = {{"Content-Type", "application/json"}};
        // Eight bytes long, which is the Content-Length looked for below.
        request.body = R"({"a": 1})";
        auto const response = send_http_request(request);
        ASSERT_TRUE(response) << response.error().text();
        auto const requests = server.requests();
        ASSERT_EQ(requests.size(), 2u) << test.status;
        EXPECT_TRUE(requests[1].starts_with(test.followed_as)) << test.status << "\n" << requests[1];
        // The body is expected exactly where the method stays POST, so one column of the table
        // settles both checks.
        bool const keeps_body = std::string_view(test.followed_as).starts_with("POST");
        EXPECT_EQ(requests[1].find("Content-Length: 8") != std::string::npos, keeps_body) << requests[1];
    }
}

TEST(HttpClient, endless_redirects_end_in_an_error) {
    // The server goes on giving its last response, so every request is redirected once more.
    LocalHttpServer server({redirect_to(302, "/again")});
    auto const response = send_http_request(request_with_credentials(server.base_url() + "/"));
    ASSERT_FALSE(response);
    EXPECT_TRUE(response.error().text().starts_with("request failed: ")) << response.error().text();
    // The first request and ten followed redirects make 11; the next redirect ends in the error.
    EXPECT_EQ(server.requests().size(), 11u);
}

TEST(HttpClient, a_received_body_arrives_piece_by_piece_after_its_status_and_length) {
    // Large enough to be handed over in more than one piece, which the count at the end checks.
    std::string const body(300 * 1024, 'x');
    LocalHttpServer server(
        {{302, "the redirect's own body", std::chrono::milliseconds(0), "/file"}, {200, body}});
    std::vector<std::pair<std::uint16_t, std::uint64_t>> started;
    std::string received;
    int pieces = 0;
    HttpRequest request;
    request.url = server.base_url() + "/";
    // The first function gets the status and length, once and for the final answer only; the
    // second gets the pieces and says by its return value whether to go on.
    request.receive_body = HttpRequest::BodyReceiver{
        [&](std::uint16_t status, std::uint64_t length) { started.emplace_back(status, length); },
        [&](std::string_view piece) {
            EXPECT_EQ(started.size(), 1u) << "the status and length come before the first piece";
            received += piece;
            ++pieces;
            return true;
        }};
    auto const response = send_http_request(request);
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(started, (std::vector<std::pair<std::uint16_t, std::uint64_t>>{{200, body.size()}}));
    EXPECT_EQ(received, body) << "nothing of the redirect's body";
    EXPECT_GT(pieces, 1);
    // A body that goes to a receiver is not kept in the response as well.
    EXPECT_TRUE(response->body.empty());
}

TEST(HttpClient, a_body_past_its_bound_or_refused_by_its_receiver_ends_the_exchange) {
    LocalHttpServer server({200, std::string(64 * 1024, 'x')});
    struct Case {
        char const* name;
        std::uint64_t bound;
        bool receive = false;
        bool refuse = false;
        std::string error;
    };
    // A bound of 0 sets no limit: in the third row the 64 KiB body reaches the receiver, and its
    // refusal gives the error. In the other two rows the bound holds whether the body is kept or
    // received.
    Case const cases[] = {
        {"kept, too long", 1000, false, false, "request failed: the answer is longer than 1000 bytes"},
        {"received, too long", 1000, true, false, "request failed: the answer is longer than 1000 bytes"},
        {"refused by the receiver", 0, true, true, "request failed: the receiver stopped the download"},
    };
    for (auto const& test : cases) {
        HttpRequest request;
        request.url = server.base_url() + "/";
        request.max_body_length = test.bound;
        // The first function is left empty here, so a receiver need not ask for the status and
        // length.
        if (test.receive)
            request.receive_body =
                HttpRequest::BodyReceiver{{}, [&](std::string_view) { return !test.refuse; }};
        auto const response = send_http_request(request);
        ASSERT_FALSE(response) << test.name;
        EXPECT_EQ(response.error().text(), test.error) << test.name;
    }
    HttpRequest within;
    within.url = server.base_url() + "/";
    // The bound is inclusive: a body of exactly 64 KiB passes.
    within.max_body_length = 64 * 1024;
    auto const response = send_http_request(within);
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->body.size(), 64u * 1024);
}

} // namespace
} // namespace tamsu
