// Model lists probed from loopback stand-ins of an Ollama server, an OpenAI-compatible and an
// Anthropic-style endpoint, and of the public opencode model list.
#include "core/config/model_probe.h"
#include "core/support/ascii_text.h"
#include "tests/fakes/local_http_server.h"
#include "tests/support/command_harness.h"
#include "tests/support/env_override.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::CommandHarness;
using ::testing::HasSubstr;
using testing::LocalHttpServer;
using ::testing::Not;
using ::testing::StartsWith;

using Answers = std::vector<LocalHttpServer::Response>;

// Folds success and failure into one string, so a test can compare either with a literal: the
// compact JSON of the answer, or the error's text. The key is a Json and not a string because
// several cases pass null for a missing key.
std::string probe(CommandHarness& harness, std::string const& base, Json key, std::string const& kind) {
    auto const answer =
        harness.call("probe_endpoint_models", {{"baseUrl", base}, {"apiKey", key}, {"kind", kind}});
    return answer ? to_compact_json(*answer) : answer.error().text();
}

// HTTP header names ignore case, so recorded requests are lowered before they are searched. Values
// are lowered too, so the expected text must be in lower case throughout.
std::string lower(std::string const& text) {
    return to_ascii_lower(text);
}

TEST(ModelProbe, an_ollama_root_answers_its_models_with_their_context_lengths) {
    CommandHarness harness;
    // The answers follow the order of the requests: the tag list first, then one show request for
    // each usable name. The entries without a text name are skipped, so llama3, qwen and tiny make
    // four requests in total. A show request that fails (qwen) or holds no context length (tiny)
    // yields a null context and does not fail the list.
    LocalHttpServer server(Answers{
        {200, R"({"models":[{"name":"llama3"},{"size":1},{"name":7},{"name":"qwen"},{"name":"tiny"}]})"},
        {200, R"({"model_info":{"general.arch":"llama","llama.context_length":8192,"x.context_length":1}})"},
        {500, "{}"},
        {200, R"({"model_info":{"general.arch":"tiny"}})"},
    });
    // The blanks, the closing slash and /v1 all go before /api/tags is appended, as the first
    // request below shows. The kind "anthropic" has no effect here, because the Ollama attempt
    // already succeeded.
    EXPECT_EQ(
        probe(harness, "  " + server.base_url() + "/v1/ ", nullptr, "anthropic"),
        R"([{"id":"llama3","context":8192},{"id":"qwen","context":null},{"id":"tiny","context":null}])");
    auto const requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_THAT(requests[0], StartsWith("GET /api/tags HTTP/1.1"));
    EXPECT_THAT(requests[1], StartsWith("POST /api/show HTTP/1.1"));
    EXPECT_THAT(lower(requests[0]), HasSubstr("user-agent: tamsu model probe"));
    EXPECT_THAT(lower(requests[0]), Not(HasSubstr("x-api-key")));

    // An empty Ollama list is a valid answer and ends the probe with "[]", unlike the empty data
    // array in the next test, which is an error.
    LocalHttpServer empty(LocalHttpServer::Response{200, R"({"models":[]})"});
    EXPECT_EQ(probe(harness, empty.base_url(), "key", "openai"), "[]");
}

TEST(ModelProbe, after_the_ollama_attempt_each_kind_lists_at_the_base_with_its_own_headers) {
    CommandHarness harness;
    {
        // The 404 to /api/tags moves the probe on to the list of the given kind. A base that
        // already ends in /v1 is asked at /v1/models, without a second /v1.
        LocalHttpServer server(Answers{{404, "not ollama"},
                                       {200, R"({"data":[{"id":"claude-x","max_context_length":200000}]})"}});
        EXPECT_EQ(probe(harness, server.base_url() + "/v1", "secret", "anthropic"),
                  R"([{"id":"claude-x","context":200000}])");
        auto const requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_THAT(requests[0], StartsWith("GET /api/tags "));
        EXPECT_THAT(requests[1], StartsWith("GET /v1/models "));
        EXPECT_THAT(lower(requests[1]), HasSubstr("anthropic-version: 2023-06-01"));
        EXPECT_THAT(lower(requests[1]), HasSubstr("x-api-key: secret"));
        EXPECT_THAT(lower(requests[1]), Not(HasSubstr("authorization")));
    }
    {
        LocalHttpServer server(Answers{{404, ""}, {200, R"({"data":[]})"}});
        EXPECT_EQ(probe(harness, server.base_url(), nullptr, "anthropic"), "the endpoint listed no models");
        EXPECT_THAT(lower(server.requests()[1]), Not(HasSubstr("x-api-key")));
    }
    {
        // A bare array is accepted in place of an object with data. Entries without a text id are
        // dropped, a has 4096 although it also offers 8192.0, and the negative length of c becomes
        // null. The empty kind sends the key as a bearer token.
        LocalHttpServer server(Answers{
            {404, ""},
            {200,
             R"([{"id":"a","context_length":8192.0,"max_model_len":4096},{"id":5},"b",{"id":"c","context_length":-1}])"}});
        EXPECT_EQ(probe(harness, server.base_url() + "/v1", "k", ""),
                  R"([{"id":"a","context":4096},{"id":"c","context":null}])");
        EXPECT_THAT(server.requests()[1], StartsWith("GET /v1/models "));
        EXPECT_THAT(lower(server.requests()[1]), HasSubstr("authorization: bearer k"));
    }
}

TEST(ModelProbe, failures_are_told_with_their_own_prefix) {
    CommandHarness harness;
    // These bases have nothing left once blanks and slashes are trimmed, so no server is set up
    // for them.
    for (char const* blank : {" ", "///", ""})
        EXPECT_EQ(probe(harness, blank, nullptr, "openai"), "Base URL is empty");

    struct Case {
        LocalHttpServer::Response list;
        std::string prefix;
    };
    // The list is the second answer, after the 404 that ends the Ollama attempt. The last body is
    // valid JSON padded with 9 << 20 = 9437184 blanks, so it fails by its size and not by its
    // form.
    for (auto const& [list, prefix] : std::vector<Case>{
             {{401, R"({"error":"no"})"}, "could not list models: HTTP status 401"},
             {{200, "<html>"}, "model list was not JSON: "},
             {{200, R"({"models":[]})"}, "model list had no data array"},
             {{200, R"({"data":[)" + std::string(9 << 20, ' ') + "]}"},
              "could not list models: the answer is longer than 8388608 bytes"},
         }) {
        LocalHttpServer server(Answers{{404, ""}, list});
        EXPECT_THAT(probe(harness, server.base_url(), nullptr, "openai"), StartsWith(prefix));
    }
    EXPECT_THAT(probe(harness, "http://127.0.0.1:1", nullptr, "openai"),
                StartsWith("could not list models: "));
}

TEST(ModelProbe, zen_models_answers_the_ids_of_the_public_list_in_order) {
    CommandHarness harness;
    LocalHttpServer server(
        LocalHttpServer::Response{200, R"({"data":[{"id":"b"},{"id":"a","context_length":5}]})"});
    // The closing slash of the override must not be doubled in the path /zen/v1/models. The answer
    // is a plain array of ids in the server's order, b before a, without context lengths.
    testing::EnvOverride base("TAMSU_ZEN_BASE_URL", server.base_url() + "/");
    EXPECT_EQ(to_compact_json(MUST(harness.call("zen_models"))), R"(["b","a"])");
    EXPECT_THAT(server.requests()[0], StartsWith("GET /zen/v1/models "));

    testing::EnvOverride unreachable("TAMSU_ZEN_BASE_URL", "http://127.0.0.1:1");
    auto const answer = harness.call("zen_models");
    ASSERT_FALSE(answer);
    EXPECT_THAT(answer.error().text(), StartsWith("could not reach the OpenCode Zen model list: "));
}

} // namespace
} // namespace tamsu
