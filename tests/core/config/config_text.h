#pragma once

#include "core/config/agent_config_file.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu::testing {

// The compact form of a configuration text, so that tests can state the expected content on one
// line; a text that does not parse gives its error text.
inline std::string compact(std::string_view text) {
    auto const root = parse_agent_config(text);
    return root ? to_compact_json(*root) : "error: " + root.error().text();
}

inline std::string compact(std::string const& text) {
    return compact(std::string_view(text));
}

inline std::string compact(char const* text) {
    return compact(std::string_view(text));
}

// The same for an editor's answer; "nothing" when it gives none.
inline std::string compact(std::optional<std::string> const& text) {
    return text ? compact(*text) : "nothing";
}

// The canonical text of a root given in compact JSON.
inline std::string canonical(std::string_view json) {
    return config_to_text(*parse_agent_config(json));
}

} // namespace tamsu::testing
