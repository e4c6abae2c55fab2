/*
 * Loads a price catalogue from a cache file below the runtime folder and turns it into two price
 * maps, one per provider. load_model_prices reads and parses the file, provider_prices picks one
 * provider's models, and read_provider_prices converts each cost through read_model_cost. A
 * failure at file level leaves both maps empty, while a cost of the wrong shape drops just that
 * model, so the others stay usable.
 */
#include "core/usage/model_prices.h"

#include "core/support/files.h"

namespace tamsu {

namespace {

std::optional<double> price(Json const& value) {
    if (!value.is_number())
        return std::nullopt;
    return value.get<double>();
}

// A price that may be left out: none when missing or null, a fault when of another type.
bool optional_price(Json const* value, std::optional<double>& out) {
    if (value == nullptr || value->is_null())
        return true;
    // A value that is present but no number leaves `out` empty and returns false, which makes
    // read_model_cost refuse the whole cost.
    out = price(*value);
    return out.has_value();
}

// The cost object, or the same four prices as an array of two to four numbers.
std::optional<ModelCost> read_model_cost(Json const& cost) {
    ModelCost read;
    Json const *input = nullptr, *output = nullptr, *cache_read = nullptr, *cache_write = nullptr;
    if (cost.is_object()) {
        input = member_at(cost, "input");
        output = member_at(cost, "output");
        cache_read = member_at(cost, "cache_read");
        cache_write = member_at(cost, "cache_write");
    } else if (cost.is_array() && cost.size() >= 2 && cost.size() <= 4) {
        // The order is fixed: input, output, cache read, cache write. For example, [3, 15, 0.3]
        // gives a cache read price of 0.3 and no cache write price.
        input = &cost[0];
        output = &cost[1];
        cache_read = cost.size() > 2 ? &cost[2] : nullptr;
        cache_write = cost.size() > 3 ? &cost[3] : nullptr;
    } else {
        return std::nullopt;
    }
    if (input == nullptr || output == nullptr)
        return std::nullopt;
    auto const input_price = price(*input);
    auto const output_price = price(*output);
    if (!input_price || !output_price)
        return std::nullopt;
    read.input = *input_price;
    read.output = *output_price;
    if (!optional_price(cache_read, read.cache_read) || !optional_price(cache_write, read.cache_write))
        return std::nullopt;
    return read;
}

std::map<std::string, ModelCost, std::less<>> provider_prices(Json const& catalogue, char const* provider) {
    // A catalogue without this provider gives an empty map and leaves the other provider's prices
    // alone.
    Json const* models = member_at(catalogue, {provider, "models"});
    if (models == nullptr || !models->is_object())
        return {};
    return read_provider_prices(*models);
}

} // namespace

std::filesystem::path models_json_path(std::filesystem::path const& runtime_folder) {
    return runtime_folder / "xdg-cache" / "opencode" / "models.json";
}

std::map<std::string, ModelCost, std::less<>> read_provider_prices(Json const& models) {
    std::map<std::string, ModelCost, std::less<>> prices;
    for (auto const& [id, model] : models.items()) {
        Json const* cost = member_at(model, "cost");
        if (cost == nullptr)
            continue;
        auto const read = read_model_cost(*cost);
        // Free models would price every turn at nothing; the built-in tables know better.
        if (!read || (read->input <= 0 && read->output <= 0))
            continue;
        // One positive price is enough to get here: input 0 with output 2 is kept, input 0 with
        // output 0 is not.
        prices.emplace(id, *read);
    }
    return prices;
}

ModelPrices load_model_prices(std::optional<std::filesystem::path> const& runtime_folder) {
    if (!runtime_folder)
        return {};
    auto const text = read_file(models_json_path(*runtime_folder));
    if (!text)
        return {};
    auto const catalogue = parse_json(*text, DuplicateKeys::KeepLast);
    if (!catalogue || !catalogue->is_object())
        return {};
    return ModelPrices{provider_prices(*catalogue, "anthropic"), provider_prices(*catalogue, "openai")};
}

} // namespace tamsu
