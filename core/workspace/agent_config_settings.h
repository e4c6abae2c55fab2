#pragma once

#include "core/support/json.h"
#include "core/workspace/agent_config_effects.h"

#include <string>

namespace tamsu {

// Adds what one configuration file's settings would do to `effects`. Every setting counts: one that
// is not recognised, or recognised but naming nothing, is listed under `other` by its key, so that
// no setting is trusted without being shown. `shown` names the file.
void add_config_settings(Json const& config, std::string const& shown, AgentConfigEffects& effects);

} // namespace tamsu
