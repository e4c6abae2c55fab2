/*
 * Edits the agent configuration text for a provider and describes hosted models in the form that
 * configuration uses. Both work on values alone: the new text or entry goes back to the caller,
 * and no file is read or written here. Hosted models and the fallback share one entry builder, so
 * their entries have the same members.
 */
#include "core/config/providers.h"

#include "core/config/agent_config_file.h"

#include <algorithm>
#include <array>

namespace tamsu {

namespace {

constexpr std::uint64_t default_context = 131072;
constexpr std::uint64_t max_output = 32768;

// Upstream names of the vendor's own families, which its API takes without the vendor prefix.
constexpr std::array<std::string_view, 5> mistral_families = {"mistral", "devstral", "codestral", "pixtral",
                                                              "mixtral"};

// The family may stand anywhere in the upstream name. For the provider "mistral", "devstral-small"
// stays as it is, while "other-model" becomes "mistral/other-model"; other providers' names are
// never changed.
std::string api_model_id(HostedModel const& model) {
    bool const family_name = std::ranges::any_of(mistral_families, [&](std::string_view family) {
        return model.upstream.find(family) != std::string::npos;
    });
    if (model.provider == "mistral" && !family_name)
        return "mistral/" + model.upstream;
    return model.upstream;
}

Json model_entry(std::string const& name, std::string const& id, Json input, std::uint64_t context,
                 std::uint64_t output) {
    Json entry = Json::object();
    entry["name"] = name;
    entry["id"] = id;
    entry["attachment"] = true;
    entry["tool_call"] = true;
    entry["modalities"] = {{"input", std::move(input)}, {"output", Json::array({"text"})}};
    entry["limit"] = {{"context", context}, {"output", output}};
    return entry;
}

} // namespace

Result<std::string> write_provider_entry(std::string_view text, std::string_view provider_id,
                                         std::string_view api_key, std::string_view model,
                                         std::optional<std::string_view> base_url) {
    auto parsed = parse_agent_config(text);
    if (!parsed)
        return Error("invalid existing config: " + parsed.error().text());
    Json root = std::move(*parsed);
    if (!model.empty())
        root["model"] = std::string(model);
    // Key and base URL belong to a provider, so without an identifier both are ignored and only
    // the model can change.
    if (!provider_id.empty()) {
        Json& options = object_member(object_member(object_member(root, "provider"), provider_id), "options");
        if (!api_key.empty())
            options["apiKey"] = std::string(api_key);
        if (base_url && !base_url->empty())
            options["baseURL"] = std::string(*base_url);
    }
    return config_to_text(root);
}

Json model_capabilities(HostedModel const* model) {
    if (model == nullptr)
        return model_entry("Tamsu", "mistral-medium-latest", Json::array({"text", "image", "pdf"}), 262144,
                           max_output);
    Json input = Json::array({"text"});
    if (model->vision)
        input.push_back("image");
    // A stated value wins, even a false one for "mistral"; the provider decides only when the
    // model says nothing about PDF.
    if (model->pdf.value_or(model->provider == "mistral"))
        input.push_back("pdf");
    // Output gets at most half the context, so room is left for the input: a context of 8192
    // allows 4096, while the default 131072 would allow 65536 and is cut to 32768.
    std::uint64_t const context = model->context.value_or(default_context);
    return model_entry(model->name, api_model_id(*model), std::move(input), context,
                       std::min(context / 2, max_output));
}

} // namespace tamsu
