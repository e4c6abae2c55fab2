#pragma once

#include "core/support/json.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tamsu {

// Prices of one model in US dollars per million tokens.
struct ModelCost {
    double input = 0;
    double output = 0;
    std::optional<double> cache_read;
    std::optional<double> cache_write;

    bool operator==(ModelCost const&) const = default;
};

// The priced models of the agent server's catalogue, by model id exactly as the catalogue has it.
struct ModelPrices {
    std::map<std::string, ModelCost, std::less<>> anthropic;
    std::map<std::string, ModelCost, std::less<>> openai;
};

std::filesystem::path models_json_path(std::filesystem::path const& runtime_folder);

// Never fails: without a readable catalogue both maps are empty.
ModelPrices load_model_prices(std::optional<std::filesystem::path> const& runtime_folder);

// The models of one provider that have a usable cost and are not free.
std::map<std::string, ModelCost, std::less<>> read_provider_prices(Json const& models);

} // namespace tamsu
