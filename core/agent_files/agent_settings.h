#pragma once

#include "core/environment/app_env.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// The managed settings of the agent configuration file. Every setter that changes the file
// relaunches a running agent server so that it reads the change; a setter whose edit leaves the
// text as it was writes nothing and relaunches nothing. A file that exists but cannot be read as
// UTF-8 text is never replaced.

// Agent name to its "model" or "variant", sorted by agent name.
Json read_agent_members(AppEnv const& env, std::string_view member);
// Sets the agent's "model" or "variant"; an empty value removes it.
Result<void> write_agent_member(EnvState const& env, std::string_view agent, std::string_view member,
                                std::string_view value);

// "approve" or "full".
std::string read_approval_mode(AppEnv const& env);
// Writes and relaunches on every call: the relaunched server's base URL, or the file's path.
Result<std::string> write_approval_mode(EnvState const& env, std::string_view mode);

bool memory_enabled(AppEnv const& env);
Result<void> write_memory_enabled(EnvState const& env, bool enabled);

// A provider's key, base URL and the main model, always in opencode.json: the relaunched server's
// base URL, or the file's path.
Result<std::string> configure_provider(EnvState const& env, std::string_view provider,
                                       std::string_view api_key, std::string_view model,
                                       std::optional<std::string_view> base_url);

// Removes one entry of the "mcp" or "provider" section of a plain JSON configuration file.
Result<void> remove_config_key(EnvState const& env, std::string_view section, std::string_view key);

} // namespace tamsu
