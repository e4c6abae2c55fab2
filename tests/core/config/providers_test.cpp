/*
 * Checks the two functions that write provider data: one stores key, address and model in a
 * configuration text, the other builds the entry that describes a hosted model. The first returns
 * a text or an error, and its output is fed back in to show that later calls add without removing.
 * The second is checked member by member against a table of vendors, flags and context sizes, and
 * once without a model for the built-in entry.
 */
#include "core/config/providers.h"
#include "tests/core/config/config_text.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::compact;

// Brings success and failure into one string, so a test can compare either without unpacking the
// result first.
std::string compact_result(Result<std::string> const& result) {
    return result ? compact(*result) : "error: " + result.error().text();
}

TEST(Providers, provider_entry_stores_key_url_and_model_without_removing_anything) {
    auto const first = write_provider_entry("", "p", "k1", "p/m", std::nullopt);
    ASSERT_TRUE(first);
    EXPECT_EQ(compact(*first), R"({"model":"p/m","provider":{"p":{"options":{"apiKey":"k1"}}}})");
    // The written text must already be canonical: parsing and writing it again gives the same
    // bytes.
    EXPECT_EQ(*first, config_to_text(*parse_agent_config(*first)));

    // An empty key and an empty model mean "leave as it is", so k1 and p/m survive while the
    // address is added.
    EXPECT_EQ(compact_result(write_provider_entry(*first, "p", "", "", "http://h/v1")),
              R"({"model":"p/m","provider":{"p":{"options":{"apiKey":"k1","baseURL":"http://h/v1"}}}})");
    // A provider member that is not an object is replaced in its place. With an empty provider id,
    // as in the next check, it is not touched and only the model is written.
    EXPECT_EQ(
        compact_result(write_provider_entry(R"({"provider": "x", "z": 1})", "p", "k", "", std::nullopt)),
        R"({"provider":{"p":{"options":{"apiKey":"k"}}},"z":1})");
    EXPECT_EQ(compact_result(write_provider_entry(R"({"provider": "x"})", "", "k", "m", std::nullopt)),
              R"({"provider":"x","model":"m"})");
    // Compares the first 31 characters, the length of the expected prefix, because the parser's
    // own message follows.
    EXPECT_EQ(compact_result(write_provider_entry("{", "p", "k", "m", std::nullopt)).substr(0, 31),
              "error: invalid existing config:");
}

// An absent pdf flag leaves the decision to the vendor, and an absent context leads to the default
// of 131072.
HostedModel hosted(std::string upstream, std::string provider, bool vision,
                   std::optional<bool> pdf = std::nullopt,
                   std::optional<std::uint64_t> context = std::nullopt) {
    HostedModel model;
    model.upstream = std::move(upstream);
    model.name = "N";
    model.provider = std::move(provider);
    model.vision = vision;
    model.pdf = pdf;
    model.context = context;
    return model;
}

// Without a pdf flag the exact vendor "mistral" adds pdf, but "Mistral" does not. That vendor also
// prefixes the id, as in mistral/large-2, unless the name is already of its family. The output
// limit is the smaller of 32768 and half the context, rounded down: 40000 gives 20000, and 1 gives
// 0.
TEST(Providers, capabilities_follow_vision_pdf_vendor_and_context) {
    struct Case {
        char const* what;
        HostedModel model;
        char const* input;
        char const* id;
        char const* limit;
    } const cases[] = {
        {"vendor mistral, plain name", hosted("large-2", "mistral", false), R"(["text","pdf"])",
         "mistral/large-2", R"({"context":131072,"output":32768})"},
        {"vendor mistral, family name", hosted("mistral-large", "mistral", true), R"(["text","image","pdf"])",
         "mistral-large", R"({"context":131072,"output":32768})"},
        {"vendor spelled Mistral", hosted("large-2", "Mistral", true), R"(["text","image"])", "large-2",
         R"({"context":131072,"output":32768})"},
        {"pdf false wins", hosted("m", "mistral", true, false, 40000), R"(["text","image"])", "mistral/m",
         R"({"context":40000,"output":20000})"},
        {"pdf true, tiny context", hosted("m", "", false, true, 1), R"(["text","pdf"])", "m",
         R"({"context":1,"output":0})"},
    };
    for (auto const& test : cases) {
        Json const entry = model_capabilities(&test.model);
        EXPECT_EQ(to_compact_json(entry["modalities"]["input"]), test.input) << test.what;
        EXPECT_EQ(entry["id"], test.id) << test.what;
        EXPECT_EQ(to_compact_json(entry["limit"]), test.limit) << test.what;
    }
    EXPECT_EQ(to_compact_json(model_capabilities(nullptr)),
              R"({"name":"Tamsu","id":"mistral-medium-latest","attachment":true,"tool_call":true,)"
              R"("modalities":{"input":["text","image","pdf"],"output":["text"]},)"
              R"("limit":{"context":262144,"output":32768}})");
}

} // namespace
} // namespace tamsu
