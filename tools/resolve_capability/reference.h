#pragma once

#include "core/support/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace tamsu::resolver {

// A permission or permission set named by its area and its name, as "core:window:allow-close".
struct Reference {
    std::string area;
    std::string name;

    std::string text() const { return area + ":" + name; }
};

// A permission or set name: lower-case letters, digits and "-".
bool is_permission_name(std::string_view text);

// An area name: permission names joined by ":", as "core:window".
bool is_area_name(std::string_view text);

// An operation name: lower-case letters, digits and "_".
bool is_operation_name(std::string_view text);

// Reads "area:name", the area being everything before the last ":". Inside a manifest a bare
// name refers to the manifest's own area, passed as `own_area`; the capability has no area of
// its own, so there every reference must be qualified.
Result<Reference> parse_reference(std::string_view text, std::optional<std::string_view> own_area);

} // namespace tamsu::resolver
