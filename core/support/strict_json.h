#pragma once

#include "core/support/json.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace tamsu {

// Strict reading of record lines: one JSON value with nothing but white space around it, known
// keys at most once each, exact types and integer widths, unknown keys (and whatever repeats
// inside them) ignored.

struct StrictDocument {
    Json value;
    // (object path, key) of every key given twice; an object's path is the keys that lead to it
    // from the top ("" for the top object, "/env/hardware", "/outputs/[]" for array elements).
    std::set<std::pair<std::string, std::string>> repeated_keys;
};

// None when the text is not one well-formed JSON value.
std::optional<StrictDocument> parse_strict_document(std::string_view text);

enum class Presence { Required, Optional };

// Reads the known members of one object; any fault (a missing required member, a wrong type or
// width, a repeated known key) is remembered and spoils the whole record.
class StrictObjectReader {
  public:
    StrictObjectReader(Json const& object, std::string path, StrictDocument const& document)
        : m_object(object), m_path(std::move(path)), m_document(document) {}

    bool ok() const { return m_ok; }
    void fault() { m_ok = false; }

    // A reader of a nested object, or of the elements of a nested array, under `key`.
    StrictObjectReader nested(std::string_view key, Json const& object) const;
    StrictObjectReader element(std::string_view key, Json const& object) const;

    // The member's value: none when missing or null. A repeated key is a fault.
    Json const* member(char const* key);

    std::optional<std::string> text(char const* key, Presence presence);
    // A JSON integer without sign, fraction or exponent, at most `largest`.
    std::optional<std::uint64_t> integer(char const* key, Presence presence,
                                         std::uint64_t largest = std::numeric_limits<std::uint64_t>::max());
    Json const* object(char const* key, Presence presence);
    Json const* array(char const* key, Presence presence);

  private:
    Json const* typed(char const* key, Presence presence, bool (Json::*is_type)() const noexcept);

    Json const& m_object;
    std::string m_path;
    StrictDocument const& m_document;
    bool m_ok = true;
};

} // namespace tamsu
