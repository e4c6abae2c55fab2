/*
 * Reads the fields of a query record out of a JSON value that may be an object or an array.
 * QueryRecordFields::read checks the outer shape once, then the typed getters fetch each field by
 * its position in the key list. An absent field is an empty optional, while a field of the wrong
 * kind or range is an error, so callers can tell the two apart.
 */
#include "core/runs_index/query_record.h"

#include <limits>

namespace tamsu {

namespace {

// For a value of the wrong kind, such as a string where a number belongs.
Error wrong_type(Json const& value, std::string_view expected) {
    return Error("invalid type: " + describe_json_value(value) + ", expected " + std::string(expected));
}

// For a value of the right kind that does not fit, such as -1 for a u32.
Error wrong_value(Json const& value, std::string_view expected) {
    return Error("invalid value: " + describe_json_value(value) + ", expected " + std::string(expected));
}

} // namespace

Result<QueryRecordFields> QueryRecordFields::read(Json const& value, std::span<char const* const> keys,
                                                  std::string_view record_name) {
    std::string const expected = "struct " + std::string(record_name);
    if (value.is_array()) {
        // A shorter array is fine, but a surplus value has no key to belong to: 10 values for 9
        // keys is an error.
        if (value.size() > keys.size())
            return Error("invalid length " + std::to_string(value.size()) + ", expected " + expected +
                         " with " + std::to_string(keys.size()) + " elements");
    } else if (!value.is_object()) {
        return wrong_type(value, expected);
    }
    // The reader keeps a reference to the value and a view of the keys, so both must outlive it.
    return QueryRecordFields(value, keys);
}

// The position serves as the array index or picks the key name. It must be below the number of
// keys, as the object form looks it up unchecked.
Json const* QueryRecordFields::find(std::size_t field) const {
    Json const* found = nullptr;
    if (m_value.is_array()) {
        if (field < m_value.size())
            found = &m_value[field];
    } else if (auto const member = m_value.find(m_keys[field]); member != m_value.end()) {
        found = &*member;
    }
    return found && !found->is_null() ? found : nullptr;
}

Result<std::optional<std::string>> QueryRecordFields::text(std::size_t field) const {
    Json const* value = find(field);
    if (!value)
        return std::optional<std::string>();
    if (!value->is_string())
        return wrong_type(*value, "a string");
    return std::optional<std::string>(value->get<std::string>());
}

Result<std::optional<std::int64_t>> QueryRecordFields::i64(std::size_t field) const {
    Json const* value = find(field);
    if (!value)
        return std::optional<std::int64_t>();
    if (value->is_number_unsigned()) {
        // Without this test 9223372036854775808, one past the largest i64, would turn negative in
        // the conversion.
        if (value->get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return wrong_value(*value, "i64");
        return std::optional<std::int64_t>(value->get<std::int64_t>());
    }
    if (value->is_number_integer())
        return std::optional<std::int64_t>(value->get<std::int64_t>());
    return wrong_type(*value, "i64");
}

Result<std::optional<std::uint32_t>> QueryRecordFields::u32(std::size_t field) const {
    Json const* value = find(field);
    if (!value)
        return std::optional<std::uint32_t>();
    if (!value->is_number_integer())
        return wrong_type(*value, "u32");
    // The kind was settled above, so -1 and 4294967296 are reported as wrong values and not as
    // wrong types.
    bool const fits = value->is_number_unsigned() &&
                      value->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max();
    if (!fits)
        return wrong_value(*value, "u32");
    return std::optional<std::uint32_t>(value->get<std::uint32_t>());
}

Result<Json> parse_query_text(std::string_view text) {
    // find sees one member per key, so a repeated key has to be refused here, before the record is
    // read.
    return parse_json(text, DuplicateKeys::Reject);
}

} // namespace tamsu
