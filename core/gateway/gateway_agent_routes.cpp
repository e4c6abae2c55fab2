#include "core/gateway/gateway_agent_routes.h"

#include "core/gateway/gateway_upstream.h"
#include "core/gateway/upstream_connection.h"
#include "core/support/ascii_text.h"

#include <algorithm>
#include <array>

namespace tamsu {

namespace {

enum class Methods { Any, Writes };
enum class Tokens { Every, ReadOnly };

struct RefusedRoute {
    Methods methods;
    // Segments after the leading "/"; "*" stands for one segment, a last "**" for any rest.
    std::string_view pattern;
    Tokens tokens;
    std::string_view message;
};

constexpr std::string_view configuration_managed = "provider/model config is managed on the desktop";
constexpr std::string_view credentials_managed = "credentials are managed on the desktop";
constexpr std::string_view integrations_managed = "integrations are managed on the desktop";
constexpr std::string_view no_terminal = "terminals and shells need a token with full access";

// The agent server's newer routes beyond /auth and the configuration paths, checked after them (a
// read-only token gets no write at all, which is refused before this).
//
// | route                                   | refused to  | because                                      |
// |-----------------------------------------|-------------|----------------------------------------------|
// | any method on mcp/{name}/auth...        | every token | starts, completes or removes an MCP sign-in  |
// | a write of mcp                          | every token | adds an MCP server: a program and its keys   |
// | a write of experimental/console...      | every token | switches the signed-in account's organisation|
// | any method on api/credential...         | every token | reads or changes stored credentials          |
// | a write of api/integration...           | every token | connects an integration with a key or sign-in|
// | a write of api/provider...              | every token | changes a provider's configuration           |
// | any method on pty..., api/pty...        | read-only   | opens, lists, types into or resizes terminals|
// | a write of api/shell, session/{id}/shell| read-only   | runs a shell command                         |
// | a write of session/{id}/command         | read-only   | runs a command template, shell lines included|
constexpr std::array refused_routes = {
    RefusedRoute{Methods::Any, "mcp/*/auth/**", Tokens::Every, credentials_managed},
    RefusedRoute{Methods::Writes, "mcp", Tokens::Every, integrations_managed},
    RefusedRoute{Methods::Writes, "experimental/console/**", Tokens::Every, credentials_managed},
    RefusedRoute{Methods::Any, "api/credential/**", Tokens::Every, credentials_managed},
    RefusedRoute{Methods::Writes, "api/integration/**", Tokens::Every, integrations_managed},
    RefusedRoute{Methods::Writes, "api/provider/**", Tokens::Every, configuration_managed},
    RefusedRoute{Methods::Any, "pty/**", Tokens::ReadOnly, no_terminal},
    RefusedRoute{Methods::Any, "api/pty/**", Tokens::ReadOnly, no_terminal},
    RefusedRoute{Methods::Writes, "api/shell/**", Tokens::ReadOnly, no_terminal},
    RefusedRoute{Methods::Writes, "session/*/shell", Tokens::ReadOnly, no_terminal},
    RefusedRoute{Methods::Writes, "session/*/command", Tokens::ReadOnly, no_terminal},
};

constexpr std::array configuration_answer_paths = {"/agent",           "/command",     "/mcp",
                                                   "/api/agent",       "/api/command", "/api/provider",
                                                   "/api/integration", "/api/model"};

std::string_view next_segment(std::string_view& rest) {
    std::size_t const slash = rest.find('/');
    std::string_view const segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    return segment;
}

bool matches(std::string_view pattern, std::string_view path) {
    if (!path.starts_with('/'))
        return false;
    path.remove_prefix(1);
    while (!pattern.empty()) {
        std::string_view const wanted = next_segment(pattern);
        if (wanted == "**")
            return true;
        if (path.empty())
            return false;
        std::string_view const segment = next_segment(path);
        if (wanted != "*" && !equals_ignoring_ascii_case(wanted, segment))
            return false;
    }
    return path.empty();
}

// Whether the path is the prefix or lies below it, in any letter case.
bool at_or_below(std::string_view path, std::string_view prefix) {
    return starts_with_ascii_case(path, prefix) &&
           (path.size() == prefix.size() || path[prefix.size()] == '/');
}

} // namespace

std::optional<AgentRouteRefusal> agent_route_refusal(std::string_view method, std::string_view path,
                                                     std::string_view body, bool read_only) {
    if (path.size() >= 5 && starts_with_ascii_case(path, "/auth"))
        return AgentRouteRefusal{403, "managed on the desktop"};
    bool const write = method != "GET" && method != "HEAD";
    if (is_config_path(path) && method != "GET" &&
        !(starts_with_ascii_case(path, "/global/config") && is_model_only_config_patch(body)))
        return AgentRouteRefusal{403, configuration_managed};
    for (RefusedRoute const& route : refused_routes) {
        if (route.methods == Methods::Writes && !write)
            continue;
        if (route.tokens == Tokens::ReadOnly && !read_only)
            continue;
        if (matches(route.pattern, path))
            return AgentRouteRefusal{403, route.message};
    }
    return std::nullopt;
}

bool is_configuration_answer_path(std::string_view path) {
    return is_config_path(path) || std::ranges::any_of(configuration_answer_paths, [&](char const* prefix) {
               return at_or_below(path, prefix);
           });
}

} // namespace tamsu
