#pragma once

#include "core/environment/app_env.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// The application's own Python environment, runtime/jupyter-env, and the file that holds the
// port and token of the JupyterLab server run from it. Nothing here checks that anything exists.

std::filesystem::path jupyter_env_dir(AppEnv const& env);

// A program of the environment, such as "python" or "jupyter-lab".
std::filesystem::path jupyter_env_tool(AppEnv const& env, std::string_view name);

struct ServerMeta {
    std::uint16_t port = 0;
    std::string token;

    bool operator==(ServerMeta const&) const = default;
};

// server.json as compact JSON, port first, with no line end.
std::string server_meta_json(ServerMeta const& meta);

// server.json parsed from text: an object with "port" and "token" (other keys are ignored) or the
// array [port, token]; none for anything else.
std::optional<ServerMeta> parse_server_meta(std::string_view text);

// The environment's server.json; none when it is missing or unreadable.
std::optional<ServerMeta> read_server_meta(AppEnv const& env);

} // namespace tamsu
