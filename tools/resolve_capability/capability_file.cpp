/*
 * Turns the capability's text into window patterns and parsed permission references, stopping at
 * the first fault. `description` is accepted but not read, and `origins` is checked but not kept,
 * since it has one permitted value. Whether the references name anything is left to
 * resolve_grants, which has the manifests.
 */
#include "tools/resolve_capability/capability_file.h"

#include "core/support/json.h"
#include "tools/resolve_capability/json_fields.h"

#include <algorithm>

namespace tamsu::resolver {

namespace {

// all_of holds for an empty range, so emptiness needs its own test. Quotes and backslashes are
// outside the set, which lets a pattern stand unescaped in a C++ string literal.
bool is_window_pattern(std::string_view pattern) {
    return !pattern.empty() && std::ranges::all_of(pattern, [](char character) {
        return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
               (character >= '0' && character <= '9') || std::string_view("-_/:*").contains(character);
    });
}

} // namespace

Result<CapabilityFile> read_capability_file(std::string_view text) {
    Json const capability = TRY(parse_json(text));
    if (!capability.is_object())
        return Error("not a JSON object");
    TRY(expect_only_keys(capability, {"description", "windows", "origins", "permissions"}));

    // The shell refuses every operation to a page from elsewhere, whatever a capability says;
    // a file that claims otherwise would mislead its reader.
    if (TRY(string_field(capability, "origins")) != "local")
        return Error("`origins` must be \"local\": pages from elsewhere are never granted operations");

    CapabilityFile file;
    file.window_patterns = TRY(string_array(capability, "windows", Presence::Required));
    // string_array accepts an empty array, so this is tested here; an empty `permissions` passes
    // and grants nothing.
    if (file.window_patterns.empty())
        return Error("`windows` is empty");
    for (auto const& pattern : file.window_patterns) {
        if (!is_window_pattern(pattern))
            return Error("window pattern `" + pattern + "` is not in letters, digits, -, _, /, : and *");
    }
    for (auto const& permission : TRY(string_array(capability, "permissions", Presence::Required)))
        file.permissions.push_back(TRY(parse_reference(permission, std::nullopt)));
    return file;
}

} // namespace tamsu::resolver
