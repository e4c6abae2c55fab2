#pragma once

#include "core/support/json.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tamsu {

class Application;

// The coding agent whose per-process session file names `pid`: {"kind", "sessionId"}.
std::optional<Json> find_claude_session(std::uint32_t pid);

// For every open terminal, {"cwd": null, "agent": ...}: the agent that runs in its foreground
// when that is not the shell itself.
Json terminal_probe(Application const& app);

} // namespace tamsu
