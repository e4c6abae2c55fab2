#pragma once

#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// One model an AI endpoint offers, with its context length in tokens when the endpoint tells it.
struct ProbedModel {
    std::string id;
    std::optional<std::uint64_t> context;
};

Json to_json(ProbedModel const& model);

// The models of an endpoint: its Ollama interface first, at the base without trailing "/v1",
// then the list of its own kind ("anthropic", or OpenAI-compatible for any other kind).
Result<std::vector<ProbedModel>> probe_models(std::string_view base_url,
                                              std::optional<std::string_view> api_key, std::string_view kind);

// The identifiers of the public opencode model list.
Result<std::vector<std::string>> fetch_zen_models();

// Where the public opencode model list is served: TAMSU_ZEN_BASE_URL without trailing "/" when
// set, else the opencode service itself.
std::string zen_base_url();

// A model list answer: a "data" array, or a bare array, of entries with a string "id".
Result<std::vector<ProbedModel>> parse_model_list(std::string_view text);

// Pure rules over values already read.
std::vector<std::string> ollama_model_names(Json const& models);
std::vector<ProbedModel> parse_model_entries(Json const& entries);

} // namespace tamsu
