/*
 * Checks how the JSON answer of the model service becomes a list of HostedModel, and how the HTTP
 * client treats a redirect and a timeout. The list rules run on literal bodies through
 * parse_tamsu_models and tamsu_model_entry, with no network. The other tests start a
 * LocalHttpServer, point the code at its address and, where the request matters, read back the raw
 * text the server recorded.
 */
#include "core/account/hosted_models.h"
#include "core/account/tamsu_device.h"
#include "core/config/hosted_provider.h"
#include "core/support/http_client.h"
#include "tests/fakes/local_http_server.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::EnvOverride;
using testing::LocalHttpServer;
using testing::TempDir;

// An absent list becomes the single entry "(none)", which keeps it apart from a list that is
// present but empty and would give no names. The star marks the default, so one comparison covers
// both order and choice.
std::vector<std::string> upstreams(std::optional<std::vector<HostedModel>> const& models) {
    std::vector<std::string> names;
    if (!models)
        return {"(none)"};
    for (auto const& model : models.value())
        names.push_back(model.upstream + (model.is_default ? "*" : ""));
    return names;
}

// The list a, b, c with c marked default must come out as c*, a, b; when no entry is marked, the
// first one kept carries the star. A list with nothing usable is absent, not empty.
TEST(HostedModels, list_rules) {
    struct Case {
        char const* what;
        char const* body;
        std::vector<std::string> expected;
    } const cases[] = {
        {"not json", "<html>", {"(none)"}},
        {"empty data", R"({"data": []})", {"(none)"}},
        {"data is an object", R"({"data": {}})", {"(none)"}},
        {"first of two same upstreams",
         R"({"data": [{"tamsu": {"upstream": "a", "name": "A"}}, {"tamsu": {"upstream": "a", "name": "B"}}]})",
         {"a*"}},
        {"default moves to the front",
         R"({"data": [{"tamsu": {"upstream": "a", "name": "A"}}, {"tamsu": {"upstream": "b", "name": "B"}},
                      {"tamsu": {"upstream": "c", "name": "C", "default": true}}]})",
         {"c*", "a", "b"}},
        {"first of two defaults",
         R"({"data": [{"tamsu": {"upstream": "a", "name": "A"}}, {"tamsu": {"upstream": "b", "name": "B", "default": true}},
                      {"tamsu": {"upstream": "c", "name": "C", "default": true}}]})",
         {"b*", "a", "c"}},
        {"nameless, missing and empty upstream dropped",
         R"({"data": [{"tamsu": {"upstream": "a", "name": " "}}, {"id": "x"}, {"tamsu": {"upstream": "", "name": "E"}},
                      {"tamsu": {"upstream": "b"}}, {"tamsu": {"upstream": "c", "name": "C"}}]})",
         {"c*"}},
        {"the tamsu element only as a fallback",
         R"({"data": [{"id": "tamsu", "tamsu": {"upstream": "t"}}, {"tamsu": {"upstream": "a", "name": "A"}}]})",
         {"a*"}},
        {"fallback element",
         R"({"data": [{"id": "tamsu", "tamsu": {"upstream": "t"}}, {"tamsu": {"upstream": "a"}}]})",
         {"t*"}},
    };
    for (auto const& test : cases)
        EXPECT_EQ(upstreams(parse_tamsu_models(test.body)), test.expected) << test.what;

    // The rows above compare upstreams alone, so the name given to the nameless fallback element
    // needs its own check.
    auto const fallback = parse_tamsu_models(R"({"data": [{"id": "tamsu", "tamsu": {"upstream": "t"}}]})");
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->front().name, "Tamsu");
}

TEST(HostedModels, entry_fields_fall_back_by_kind) {
    // A value of the wrong kind costs its own field, not the entry: context -1 reads as unknown,
    // toolCall "no" and the missing vision read as true, and provider 3 reads as empty.
    auto const entry = tamsu_model_entry(
        *parse_json(R"({"upstream": "u", "name": "N", "context": -1, "toolCall": "no", "provider": 3})"), "",
        false);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->context, std::nullopt);
    EXPECT_TRUE(entry->tool_call);
    EXPECT_TRUE(entry->vision);
    EXPECT_EQ(entry->pdf, std::nullopt);
    EXPECT_EQ(entry->provider, "");
    // 1.5 is a number but not a whole one, and "8" is a string of digits; neither is converted.
    // With no name in the object, the second argument supplies it.
    for (char const* context : {"1.5", "\"8\""}) {
        auto const other = tamsu_model_entry(
            *parse_json(std::string(R"({"upstream": "u", "context": )") + context + "}"), "F", true);
        EXPECT_EQ(other->context, std::nullopt) << context;
        EXPECT_EQ(other->name, "F");
    }
    auto const full = tamsu_model_entry(
        *parse_json(R"({"upstream": "u", "vision": false, "pdf": true, "context": 9, "toolCall": false})"),
        "", false);
    EXPECT_FALSE(full->vision);
    EXPECT_EQ(full->pdf, true);
    EXPECT_EQ(full->context, 9u);
    EXPECT_FALSE(full->tool_call);
}

TEST(HostedModels, fetch_asks_the_service_with_the_token_as_bearer) {
    LocalHttpServer server(
        {200, R"({"data": [{"id": "m", "tamsu": {"upstream": "mistral-x", "name": "X"}}]})"});
    // The added slash must not reach the request, which is checked below to start with a single
    // slash before api.
    EnvOverride const base("TAMSU_BASE_URL", server.base_url() + "/");
    TempDir dir;
    auto const env = new_app_env(dir.path(), {}, std::nullopt, "0");
    // No device is saved yet, so there is no token and the fetch must end before it contacts the
    // server.
    EXPECT_EQ(fetch_hosted_models(*env), std::nullopt);
    EXPECT_TRUE(server.requests().empty());

    ASSERT_TRUE(save_tamsu_device(*env, Device{"secret-token", "", ""}));
    EXPECT_EQ(upstreams(fetch_hosted_models(*env)), std::vector<std::string>{"mistral-x*"});
    auto const requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("GET /api/llm/v1/models HTTP/1.1\r\n")) << requests[0];
    EXPECT_NE(requests[0].find("Authorization: Bearer secret-token"), std::string::npos);
    EXPECT_NE(requests[0].find("User-Agent: Tamsu Desktop"), std::string::npos);
}

TEST(HostedModels, an_error_status_gives_nothing) {
    for (int const status : {401, 500}) {
        // The body is a list that would parse, so the absent result can come from the status
        // alone.
        LocalHttpServer server({status, R"({"data": [{"tamsu": {"upstream": "a", "name": "A"}}]})"});
        EXPECT_EQ(list_tamsu_models(server.base_url() + "/api/llm/v1", "t"), std::nullopt) << status;
    }
}

TEST(HttpClient, a_redirect_to_another_host_does_not_carry_the_credentials) {
    LocalHttpServer target({200, "moved here"});
    // "localhost" names the same loopback server under another host name.
    std::string const elsewhere =
        "http://localhost:" + target.base_url().substr(target.base_url().rfind(':') + 1);
    // The target has to be running first, because its port goes into the location this server
    // answers with.
    LocalHttpServer origin({302, "", std::chrono::milliseconds(0), elsewhere + "/new"});
    HttpRequest request;
    request.url = origin.base_url() + "/old";
    request.headers.emplace_back("Authorization", "Bearer secret-token");
    auto const response = send_http_request(request);
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "moved here");
    ASSERT_EQ(origin.requests().size(), 1u);
    // The origin must have seen the token; otherwise its absence at the target would prove
    // nothing.
    EXPECT_NE(origin.requests()[0].find("Authorization: Bearer secret-token"), std::string::npos);
    ASSERT_EQ(target.requests().size(), 1u);
    EXPECT_TRUE(target.requests()[0].starts_with("GET /new ")) << target.requests()[0];
    EXPECT_EQ(target.requests()[0].find("Authorization"), std::string::npos) << target.requests()[0];
}

TEST(HttpClient, a_slow_answer_ends_in_a_timeout) {
    LocalHttpServer server({200, "{}", std::chrono::milliseconds(3000)});
    HttpRequest request;
    request.url = server.base_url() + "/models";
    request.timeout = std::chrono::milliseconds(200);
    auto const started = std::chrono::steady_clock::now();
    auto const response = send_http_request(request);
    ASSERT_FALSE(response);
    EXPECT_TRUE(response.error().text().starts_with("request failed: ")) << response.error().text();
    // The server holds its answer for 3000 ms and the client gives up after 200 ms. The limit of 2
    // s lies between, so waiting for the answer fails the test while a slow machine still passes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

} // namespace
} // namespace tamsu
