#pragma once

#include "core/account/hosted_models.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// Stores a provider's API key and base URL and the agent's model. Empty values leave what is
// stored. The text is given even when nothing changed; an unreadable text is refused.
Result<std::string> write_provider_entry(std::string_view text, std::string_view provider_id,
                                         std::string_view api_key, std::string_view model,
                                         std::optional<std::string_view> base_url);

// The model entry of a hosted model, or the fallback entry for none.
Json model_capabilities(HostedModel const* model);

} // namespace tamsu
