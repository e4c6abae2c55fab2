#pragma once

#include "core/account/hosted_models.h"
#include "core/environment/app_env.h"
#include "core/support/json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// The prompt of the agent that names conversations; one constant for writing and for comparing.
extern std::string_view const title_prompt;

// The service's model endpoint: the base URL followed by "/api/llm/v1".
std::string hosted_endpoint_url();

// The hosted list for the signed-in user, or nothing when signed out or on any failure.
std::optional<std::vector<HostedModel>> fetch_hosted_models(AppEnv const& env);

// Model key to model entry for the models with tool calls and the default one.
Json hosted_models_map(std::vector<HostedModel> const& models);

// Writes or takes out the provider "tamsu", the hosted main, small and light models and the title
// prompt; the new text, or nothing when nothing changed.
std::optional<std::string> write_hosted_provider(std::string_view text, std::string_view endpoint,
                                                 std::optional<std::string_view> access_token,
                                                 std::optional<std::vector<HostedModel>> const& models);

} // namespace tamsu
