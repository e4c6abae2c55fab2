#pragma once

#include "core/support/result.h"

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tamsu {

// JSON values keep their keys in insertion order, so files we rewrite keep the user's order.
using Json = nlohmann::ordered_json;

enum class DuplicateKeys { Reject, KeepLast };

// Reads one JSON text: no comments, nothing but white space after the value. Integers that fit
// an unsigned 64-bit number stay exact and are told apart from floats.
Result<Json> parse_json(std::string_view text, DuplicateKeys duplicates = DuplicateKeys::Reject);

// The text with every \u escape of a lone UTF-16 surrogate (one without its partner) turned
// into the escape of U+FFFD. Writers that escape text kept as UTF-16 code units (Python's JSON
// encoder among them) produce such escapes, which the strict reader refuses.
std::string replace_lone_surrogate_escapes(std::string_view json_text);

// The compact form: no white space, keys in order, only the JSON escapes that have a name
// (\" \\ \b \t \n \f \r) and \u00xx in lower case for other control characters; "/" and
// non-ASCII characters are written as they are. Invalid UTF-8 becomes U+FFFD.
std::string to_compact_json(Json const& value);

// The pretty form: as the compact one, with two spaces of indent, ": " after keys and no
// final line end.
std::string to_pretty_json(Json const& value);

// How a value reads in a decoding error: "string \"x\"", "integer `5`", "map", "sequence", ...
std::string describe_json_value(Json const& value);

// The member `name` of `parent` when both are objects, else null.
Json* object_at(Json& parent, char const* name);

// The value reached by taking each named member in turn; null where a step is not an object or
// lacks the member. Outside input is read through it, so no shape can throw.
Json const* member_at(Json const& value, std::initializer_list<char const*> path);
inline Json const* member_at(Json const& value, char const* name) {
    return member_at(value, {name});
}

} // namespace tamsu
