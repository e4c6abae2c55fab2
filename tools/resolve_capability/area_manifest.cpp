/*
 * Turns the text of one area's permission file into an AreaManifest, or into an error at the first
 * fault met. The order of reading matters: the operation list comes first, the allow- and deny-
 * permissions are generated from it, and the written permissions are then checked against both.
 * References in the default set are checked here for their form alone; whether they name something
 * is found out when resolve.cpp expands them.
 */
#include "tools/resolve_capability/area_manifest.h"

#include "core/support/json.h"
#include "tools/resolve_capability/json_fields.h"

#include <algorithm>

namespace tamsu::resolver {

namespace {

// Permission names admit "-" but not "_", so `read_text` has to become `read-text` before
// `allow-read-text` is a valid name. Operation names cannot hold "-", so two different operations
// never end up with the same dashed name.
std::string dashed(std::string_view operation) {
    std::string name(operation);
    std::ranges::replace(name, '_', '-');
    return name;
}

Result<std::vector<std::string>> read_operations(Json const& manifest) {
    auto operations = TRY(string_array(manifest, "operations", Presence::Required));
    for (auto it = operations.begin(); it != operations.end(); ++it) {
        if (!is_operation_name(*it))
            return Error("operation `" + *it + "` is not in lower-case letters, digits and _");
        // The search stops before `it`, so an operation does not match itself and the error comes
        // at the second occurrence.
        if (std::find(operations.begin(), it, *it) != it)
            return Error("operation `" + *it + "` is listed twice");
    }
    return operations;
}

Result<Permission> read_permission(Json const& body, std::vector<std::string> const& operations) {
    if (!body.is_object())
        return Error("not an object");
    TRY(expect_only_keys(body, {"allow", "deny"}));
    // Either list may be absent and then stays empty, so an empty object is a valid permission
    // that allows and denies nothing.
    Permission permission{
        .allow = TRY(string_array(body, "allow", Presence::Optional)),
        .deny = TRY(string_array(body, "deny", Presence::Optional)),
    };
    for (auto const* list : {&permission.allow, &permission.deny}) {
        for (auto const& operation : *list) {
            if (std::ranges::find(operations, operation) == operations.end())
                return Error("operation `" + operation + "` is not one of the area's");
        }
    }
    return permission;
}

// Permissions written out in the file, for what one operation's allow- or deny- cannot say.
Result<void> add_written_permissions(Json const& manifest, AreaManifest& area) {
    auto const found = manifest.find("permissions");
    if (found == manifest.end())
        return {};
    if (!found->is_object())
        return Error("`permissions` is not an object");
    for (auto const& [name, body] : found->items()) {
        // "default" is kept for the area's default set: the expander looks among the permissions
        // first, so a permission of that name would hide the set.
        if (!is_permission_name(name) || name == "default")
            return Error("`" + name + "` is no valid permission name");
        // The generated permissions are already in the map, so writing out `allow-close` in an
        // area with the operation `close` fails here; emplace alone would drop the written body
        // without a word.
        if (area.permissions.contains(name))
            return Error("permission `" + name + "` is defined twice");
        auto permission = read_permission(body, area.operations);
        if (!permission)
            return permission.error().with_prefix("permission `" + name + "`: ");
        area.permissions.emplace(name, std::move(*permission));
    }
    return {};
}

} // namespace

Result<AreaManifest> read_area_manifest(std::string_view text) {
    Json const manifest = TRY(parse_json(text));
    if (!manifest.is_object())
        return Error("not a JSON object");
    TRY(expect_only_keys(manifest, {"area", "operations", "default", "permissions"}));

    AreaManifest area;
    area.area = TRY(string_field(manifest, "area"));
    if (!is_area_name(area.area))
        return Error("`" + area.area + "` is no valid area name");
    area.operations = TRY(read_operations(manifest));
    for (auto const& operation : area.operations) {
        area.permissions.emplace("allow-" + dashed(operation), Permission{.allow = {operation}, .deny = {}});
        area.permissions.emplace("deny-" + dashed(operation), Permission{.allow = {}, .deny = {operation}});
    }
    TRY(add_written_permissions(manifest, area));
    // With the area passed along, a bare `allow-close` in the manifest of `core:window` is read as
    // `core:window:allow-close`.
    for (auto const& member : TRY(string_array(manifest, "default", Presence::Required)))
        area.default_set.push_back(TRY(parse_reference(member, area.area)));
    return area;
}

} // namespace tamsu::resolver
