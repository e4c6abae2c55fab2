/*
 * Checks the spelling of area, permission and operation names and splits a written reference into
 * its area and name. It looks at form only and does not know which areas or permissions exist.
 */
#include "tools/resolve_capability/reference.h"

#include <algorithm>
#include <ranges>

namespace tamsu::resolver {

namespace {

bool is_lower_alphanumeric(char character) {
    return (character >= 'a' && character <= 'z') || (character >= '0' && character <= '9');
}

} // namespace

bool is_permission_name(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char character) {
        return is_lower_alphanumeric(character) || character == '-';
    });
}

// Each part between colons must be a valid name by itself, so `core::window` and `core:` fail on
// their empty part.
bool is_area_name(std::string_view text) {
    return !text.empty() && std::ranges::all_of(std::views::split(text, ':'), [](auto const& part) {
        return is_permission_name(std::string_view(part.begin(), part.end()));
    });
}

bool is_operation_name(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char character) {
        return is_lower_alphanumeric(character) || character == '_';
    });
}

Result<Reference> parse_reference(std::string_view text, std::optional<std::string_view> own_area) {
    auto const malformed = [&] {
        return Error("malformed permission `" + std::string(text) +
                     "`: expected area:name in lower-case letters, digits and -");
    };
    // Areas may hold colons but names may not, so the last colon is the border:
    // `core:window:allow-close` gives the area `core:window` and the name `allow-close`.
    auto const last_colon = text.rfind(':');
    if (last_colon == std::string_view::npos) {
        if (!own_area)
            return Error("permission `" + std::string(text) + "` names no area");
        if (!is_permission_name(text))
            return malformed();
        // The area is taken as given; read_area_manifest has checked it before it passes it here.
        return Reference{std::string(*own_area), std::string(text)};
    }
    std::string_view const area = text.substr(0, last_colon);
    std::string_view const name = text.substr(last_colon + 1);
    if (!is_area_name(area) || !is_permission_name(name))
        return malformed();
    return Reference{std::string(area), std::string(name)};
}

} // namespace tamsu::resolver
