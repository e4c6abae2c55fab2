#pragma once

#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tamsu {

// The fields of a query record, given as a JSON object (unknown keys ignored, null or missing is
// absent) or as an array of the values in the declared order (missing at the end is absent).
class QueryRecordFields {
  public:
    static Result<QueryRecordFields> read(Json const& value, std::span<char const* const> keys,
                                          std::string_view record_name);

    Result<std::optional<std::string>> text(std::size_t field) const;
    Result<std::optional<std::int64_t>> i64(std::size_t field) const;
    Result<std::optional<std::uint32_t>> u32(std::size_t field) const;

  private:
    QueryRecordFields(Json const& value, std::span<char const* const> keys) : m_value(value), m_keys(keys) {}
    // The field's value; none when absent or null.
    Json const* find(std::size_t field) const;

    Json const& m_value;
    std::span<char const* const> m_keys;
};

// One JSON text holding one value, without repeated keys or anything after it.
Result<Json> parse_query_text(std::string_view text);

} // namespace tamsu
