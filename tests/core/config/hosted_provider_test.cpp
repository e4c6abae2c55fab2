/*
 * Checks how write_hosted_provider edits a configuration text for the signed-out state, for a
 * sign-in with a model list and for a sign-in without one. The tests pass in a text, the endpoint,
 * an optional token and an optional list, and get back either a new text or nothing when there is
 * nothing to write. Results are parsed again to look at single members, or compared whole in
 * compact form. Several tests feed a result back in to show that a second write changes nothing or
 * that signing out undoes the first.
 */
#include "core/config/hosted_provider.h"
#include "core/config/providers.h"
#include "tests/core/config/config_text.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::compact;
using Models = std::vector<HostedModel>;

// The expected provider options below spell this value out again, so the two must change together.
constexpr char const* endpoint = "http://svc/api/llm/v1";

// The name repeats the upstream id; members not set here keep the defaults of HostedModel.
HostedModel model(std::string upstream, bool tool_call = true, bool is_default = false) {
    HostedModel m;
    m.upstream = std::move(upstream);
    m.name = m.upstream;
    m.tool_call = tool_call;
    m.is_default = is_default;
    return m;
}

// An absent result becomes an empty Json instead of a failed dereference; a text that is present
// must parse.
Json root_of(std::optional<std::string> const& text) {
    return text ? *parse_agent_config(*text) : Json();
}

// Only a list that holds nothing but "tamsu" is taken for the one a sign-in wrote. With "ollama"
// beside it the list belongs to the user and stays.
TEST(HostedProvider, signed_out_leaves_the_providers_the_user_may_use_open) {
    struct Case {
        char const* what;
        char const* text;
        char const* expected;
    } const cases[] = {
        {"nothing to write on an empty configuration", "", "nothing"},
        {"the list a signed-in launch wrote is removed",
         R"({"enabled_providers": ["tamsu"], "model": "a/b"})", R"({"model":"a/b"})"},
        {"a list of the user's own stays", R"({"enabled_providers": ["tamsu", "ollama"]})", "nothing"},
        {"so does one without the hosted provider", R"({"enabled_providers": ["ollama"]})", "nothing"},
    };
    for (auto const& test : cases)
        EXPECT_EQ(compact(write_hosted_provider(test.text, endpoint, std::nullopt, std::nullopt)),
                  test.expected)
            << test.what;
    // A text that does not parse yields no result even with a token, so a broken configuration is
    // not overwritten.
    EXPECT_EQ(write_hosted_provider("{ nope", endpoint, "t", std::nullopt), std::nullopt);
}

TEST(HostedProvider, signed_in_with_a_list_sets_provider_models_and_title) {
    // One default model, one ordinary model and one without tool calls, which must not reach the
    // written models.
    Models const list = {model("d", true, true), model("big"), model("no-tools", false)};
    auto const text = write_hosted_provider(R"({"model": "tamsu/old", "small_model": "tamsu/big"})", endpoint,
                                            "secret", list);
    Json const root = root_of(text);
    // "tamsu/old" is not in the list, so the default "d" replaces it. The small model becomes "d"
    // as well, although "tamsu/big" is in the list.
    EXPECT_EQ(root["model"], "tamsu/d");
    EXPECT_EQ(root["small_model"], "tamsu/d");
    Json const& provider = root["provider"]["tamsu"];
    EXPECT_EQ(to_compact_json(provider["options"]),
              R"({"baseURL":"http://svc/api/llm/v1","apiKey":"secret"})");
    EXPECT_EQ(provider["name"], "Tamsu");
    EXPECT_EQ(provider["npm"], "@ai-sdk/openai-compatible");
    EXPECT_EQ(to_compact_json(provider["models"]), to_compact_json(hosted_models_map(list)));
    EXPECT_FALSE(provider["models"].contains("no-tools"));
    EXPECT_EQ(root["agent"]["title"]["prompt"], std::string(title_prompt));
    // Writing the same state again must report no change, otherwise each launch would rewrite the
    // file.
    EXPECT_EQ(write_hosted_provider(*text, endpoint, "secret", list), std::nullopt);

    // A main model that the list still offers is kept, while the small model again takes the
    // default.
    auto const kept = root_of(write_hosted_provider(R"({"model": "tamsu/big"})", endpoint, "secret", list));
    EXPECT_EQ(kept["model"], "tamsu/big");
    EXPECT_EQ(kept["small_model"], "tamsu/d");
}

TEST(HostedProvider, an_earlier_hint_chooses_the_light_model_over_list_order) {
    // The 3b model comes first in the list, yet the 8b one must win. The helper's "tamsu/gone" is
    // no longer offered and is replaced, and a batch agent is added with the same light model.
    Models const list = {model("large", true, true), model("x-ministral-3b"), model("x-ministral-8b")};
    Json const root = root_of(
        write_hosted_provider(R"({"agent": {"helper": {"model": "tamsu/gone"}}})", endpoint, "t", list));
    EXPECT_EQ(root["agent"]["helper"]["model"], "tamsu/x-ministral-8b");
    EXPECT_EQ(root["agent"]["batch"]["model"], "tamsu/x-ministral-8b");
}

TEST(HostedProvider, stale_and_foreign_agent_models_without_a_light_model) {
    // The one name that could serve as light model has no tool calls, so there is none to assign.
    Models const list = {model("large", true, true), model("ministral-8b-notools", false)};
    Json const root = root_of(write_hosted_provider(
        R"({"agent": {"helper": {"model": "other/m"}, "build": {"model": "tamsu/ministral-8b-notools"},
            "plan": {"model": "other/p"}}})",
        endpoint, "t", list));
    // Without a light model the helper loses even a foreign model, and build loses a hosted one
    // that is not offered. The foreign model of plan stays, and no batch agent is made.
    EXPECT_EQ(to_compact_json(root["agent"]["helper"]), "{}");
    EXPECT_EQ(to_compact_json(root["agent"]["build"]), "{}");
    EXPECT_EQ(root["agent"]["plan"]["model"], "other/p");
    EXPECT_FALSE(root["agent"].contains("batch"));
}

TEST(HostedProvider, signed_in_without_a_list_keeps_earlier_models_or_uses_the_fallback) {
    // With neither a list nor earlier models, a single entry under the key "tamsu" is written from
    // the built-in capabilities.
    Json const fresh = root_of(write_hosted_provider("", endpoint, "t", std::nullopt));
    EXPECT_EQ(fresh["model"], "tamsu/tamsu");
    EXPECT_EQ(fresh["small_model"], "tamsu/tamsu");
    EXPECT_EQ(to_compact_json(fresh["provider"]["tamsu"]["models"]["tamsu"]),
              to_compact_json(model_capabilities(nullptr)));

    // Earlier models stand in for the missing list. The missing main model follows the small model
    // "b" and not the first entry "a".
    Json const kept = root_of(write_hosted_provider(
        R"({"small_model": "tamsu/b", "provider": {"tamsu": {"models": {"a": {}, "b": {}}}}})", endpoint, "t",
        std::nullopt));
    EXPECT_EQ(kept["small_model"], "tamsu/b");
    EXPECT_EQ(kept["model"], "tamsu/b");
    EXPECT_EQ(to_compact_json(kept["provider"]["tamsu"]["models"]), R"({"a":{},"b":{}})");
}

TEST(HostedProvider, signing_out_removes_the_provider_hosted_models_and_the_built_in_title_prompt) {
    auto const signed_in =
        write_hosted_provider(R"({"provider": {"other": {}}, "agent": {"build": {"model": "tamsu/x"}}})",
                              endpoint, "t", Models{model("x", true, true)});
    ASSERT_TRUE(signed_in);
    EXPECT_EQ(root_of(signed_in)["enabled_providers"], Json::array({"tamsu"}));
    // Signing out takes away the hosted provider, the top-level models, the provider list and the
    // title agent, but leaves the other provider and the model of the build agent.
    EXPECT_EQ(compact(write_hosted_provider(*signed_in, endpoint, std::nullopt, std::nullopt)),
              R"({"provider":{"other":{}},"agent":{"build":{"model":"tamsu/x"}}})");

    // An empty token counts as signed out. The user's own title prompt and foreign model are left
    // alone, so there is nothing to write.
    EXPECT_EQ(write_hosted_provider(R"({"agent": {"title": {"prompt": "mine"}}, "model": "a/b"})", endpoint,
                                    "", std::nullopt),
              std::nullopt);
}

} // namespace
} // namespace tamsu
