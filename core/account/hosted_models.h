#pragma once

#include "core/support/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// One model of the maker service's hosted list.
struct HostedModel {
    std::string upstream;
    std::string name;
    std::string provider;
    bool vision = true;
    std::optional<bool> pdf;
    std::optional<std::uint64_t> context;
    bool tool_call = true;
    bool is_default = false;

    bool operator==(HostedModel const&) const = default;
};

// A model from a "tamsu" object, or nothing when its "upstream" is not a non-empty string.
std::optional<HostedModel> tamsu_model_entry(Json const& object, std::string_view fallback_name,
                                             bool is_default);

// The hosted list from the service's answer: never empty, the one default model first.
std::optional<std::vector<HostedModel>> parse_tamsu_models(std::string_view body);

// GET `endpoint` + "/models" with the token as bearer; nothing on any failure, with no message.
std::optional<std::vector<HostedModel>> list_tamsu_models(std::string const& endpoint,
                                                          std::string const& access_token);

} // namespace tamsu
