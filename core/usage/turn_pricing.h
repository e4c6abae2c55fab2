#pragma once

#include "core/usage/model_prices.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// A turn's cost in US dollars, or nothing when its model has no price.
using TurnPrice = std::optional<double>;

// The canonical Claude id ("claude-sonnet-4-5", ...) of a model text, or nothing.
std::optional<std::string> normalize_claude_model(std::string_view model);

// Whether a normalised id names a family's base release ("claude-opus-4", or dated) rather than
// a later point release.
bool is_base_release(std::string_view id, std::string_view family_base);

// `cache_creation` holds all cache writes, of which `cache_creation_1h` were kept for one hour.
TurnPrice price_claude_turn(ModelPrices const& prices, std::optional<std::string_view> model,
                            std::uint64_t input, std::uint64_t output, std::uint64_t cache_read,
                            std::uint64_t cache_creation, std::uint64_t cache_creation_1h);

// `cached_input` is the part of `input` that was read from the cache.
TurnPrice price_codex_turn(ModelPrices const& prices, std::optional<std::string_view> model,
                           std::uint64_t input, std::uint64_t cached_input, std::uint64_t output);

} // namespace tamsu
