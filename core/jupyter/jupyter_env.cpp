/*
 * Builds the paths of the Python environment under the runtime folder and converts the server's
 * port and token to and from JSON, both accepted shapes ending in meta_from().
 */
#include "core/jupyter/jupyter_env.h"

#include "core/environment/runtime_paths.h"
#include "core/support/files.h"
#include "core/support/json.h"
#include "core/support/utf8.h"

#include <limits>

namespace tamsu {

namespace {

// Refuses a negative port, a fraction such as 8888.0 and a port given as a string; port 0 passes.
std::optional<ServerMeta> meta_from(Json const& port, Json const& token) {
    if (!port.is_number_unsigned() || !token.is_string())
        return std::nullopt;
    auto const value = port.get<std::uint64_t>();
    // Must come before the cast, which would turn 65537 into 1.
    if (value > std::numeric_limits<std::uint16_t>::max())
        return std::nullopt;
    return ServerMeta{static_cast<std::uint16_t>(value), token.get<std::string>()};
}

} // namespace

std::filesystem::path jupyter_env_dir(AppEnv const& env) {
    return runtime_dir(env) / "jupyter-env";
}

std::filesystem::path jupyter_env_tool(AppEnv const& env, std::string_view name) {
    return jupyter_env_dir(env) / "bin" / name;
}

std::string server_meta_json(ServerMeta const& meta) {
    Json value = Json::object();
    value["port"] = meta.port;
    value["token"] = meta.token;
    return to_compact_json(value);
}

std::optional<ServerMeta> parse_server_meta(std::string_view text) {
    // A repeated key makes the file ambiguous, so it counts as unreadable.
    auto const parsed = parse_json(text, DuplicateKeys::Reject);
    if (!parsed)
        return std::nullopt;
    if (parsed->is_array() && parsed->size() == 2)
        return meta_from((*parsed)[0], (*parsed)[1]);
    // Both keys are checked first because at() throws on a missing one.
    if (!parsed->is_object() || !parsed->contains("port") || !parsed->contains("token"))
        return std::nullopt;
    return meta_from(parsed->at("port"), parsed->at("token"));
}

std::optional<ServerMeta> read_server_meta(AppEnv const& env) {
    auto const text = read_file(jupyter_env_dir(env) / "server.json");
    // A missing file and one that is not UTF-8 give the same empty result, before the parser sees
    // the text.
    if (!text || !is_valid_utf8(*text))
        return std::nullopt;
    return parse_server_meta(*text);
}

} // namespace tamsu
