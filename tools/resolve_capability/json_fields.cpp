/*
 * Helpers that read typed fields from a JSON object and report a missing key or a wrong type as an
 * error naming the key. They expect the caller to have checked that the value is an object.
 */
#include "tools/resolve_capability/json_fields.h"

#include <algorithm>

namespace tamsu::resolver {

// Known keys that are absent pass here; the field readers below report those.
Result<void> expect_only_keys(Json const& object, std::initializer_list<std::string_view> known) {
    for (auto const& [key, value] : object.items()) {
        if (std::ranges::find(known, std::string_view(key)) == known.end())
            return Error("unknown key `" + key + "`");
    }
    return {};
}

Result<std::vector<std::string>> string_array(Json const& object, std::string const& key, Presence presence) {
    auto const found = object.find(key);
    if (found == object.end()) {
        if (presence == Presence::Required)
            return Error("missing `" + key + "`");
        return std::vector<std::string>();
    }
    // Optional covers an absent key only: a key that is present with null or a single string still
    // fails.
    if (!found->is_array())
        return Error("`" + key + "` is not an array");
    std::vector<std::string> strings;
    // One wrong item fails the whole array, so no entry is skipped silently.
    for (auto const& item : *found) {
        if (!item.is_string())
            return Error("`" + key + "` holds a value that is not a string");
        strings.push_back(item.get<std::string>());
    }
    return strings;
}

Result<std::string> string_field(Json const& object, std::string const& key) {
    auto const found = object.find(key);
    if (found == object.end())
        return Error("missing `" + key + "`");
    if (!found->is_string())
        return Error("`" + key + "` is not a string");
    return found->get<std::string>();
}

} // namespace tamsu::resolver
