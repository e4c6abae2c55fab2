#include "core/gateway/gateway_agent_routes.h"

#include <algorithm>
#include <array>

namespace tamsu {

namespace {

struct AgentRoute {
    std::string_view method;
    // Segments after the leading "/"; "*" stands for any one non-empty segment.
    std::string_view pattern;
};

// What frontend/src/agent/agentServerClient.ts sends, and the global event stream.
constexpr std::array web_client_routes = {
    AgentRoute{"GET", "event"},
    AgentRoute{"GET", "global/event"},
    AgentRoute{"GET", "session"},
    AgentRoute{"POST", "session"},
    AgentRoute{"GET", "session/*"},
    AgentRoute{"PATCH", "session/*"},
    AgentRoute{"DELETE", "session/*"},
    AgentRoute{"POST", "session/*/fork"},
    AgentRoute{"GET", "session/*/message"},
    AgentRoute{"PATCH", "session/*/message/*/part/*"},
    AgentRoute{"POST", "session/*/revert"},
    AgentRoute{"POST", "session/*/abort"},
    AgentRoute{"POST", "session/*/summarize"},
    AgentRoute{"POST", "session/*/prompt_async"},
    AgentRoute{"POST", "session/*/shell"},
    AgentRoute{"POST", "session/*/command"},
    AgentRoute{"GET", "experimental/session"},
    AgentRoute{"POST", "experimental/control-plane/move-session"},
    AgentRoute{"GET", "experimental/tool/ids"},
    AgentRoute{"GET", "skill"},
    AgentRoute{"GET", "agent"},
    AgentRoute{"GET", "command"},
    AgentRoute{"GET", "global/config"},
    AgentRoute{"PATCH", "global/config"},
    AgentRoute{"GET", "config/providers"},
    AgentRoute{"GET", "provider"},
    AgentRoute{"GET", "provider/auth"},
    AgentRoute{"GET", "mcp"},
    AgentRoute{"POST", "mcp/*/auth"},
    AgentRoute{"GET", "question"},
    AgentRoute{"POST", "question/*/reply"},
    AgentRoute{"POST", "question/*/reject"},
    AgentRoute{"GET", "permission"},
    AgentRoute{"POST", "permission/*/reply"},
};

std::string_view next_segment(std::string_view& rest) {
    std::size_t const slash = rest.find('/');
    std::string_view const segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    return segment;
}

bool matches(std::string_view pattern, std::string_view path) {
    if (!path.starts_with('/') || path.ends_with('/'))
        return false;
    path.remove_prefix(1);
    while (!pattern.empty()) {
        if (path.empty())
            return false;
        std::string_view const wanted = next_segment(pattern);
        std::string_view const segment = next_segment(path);
        if (segment.empty() || (wanted != "*" && wanted != segment))
            return false;
    }
    return path.empty();
}

} // namespace

bool is_web_client_agent_route(std::string_view method, std::string_view path) {
    return std::ranges::any_of(web_client_routes, [&](AgentRoute const& route) {
        return route.method == method && matches(route.pattern, path);
    });
}

} // namespace tamsu
