/*
 * Reads the method and id out of JSON-RPC messages and compares JSON values strictly, with
 * same_json_value() walking arrays and objects recursively and same_integer() settling whole
 * numbers.
 */
#include "core/json_rpc/json_rpc_messages.h"

#include <cstdint>

namespace tamsu {

// The view points into the message's own string, so it lasts only while the message lives
// unchanged.
std::optional<std::string_view> message_method(Json const& message) {
    Json const* method = member_at(message, "method");
    if (!method || !method->is_string())
        return std::nullopt;
    return std::string_view(method->get_ref<std::string const&>());
}

bool is_json_rpc_request(Json const& message) {
    return member_at(message, "method") && member_at(message, "id");
}

namespace {

// The library stores integers as signed or unsigned, and a signed 5 must equal an unsigned 5.
// Negatives are settled first, because -1 converted to unsigned would equal 18446744073709551615.
bool same_integer(Json const& left, Json const& right) {
    bool const left_negative =
        left.is_number_integer() && !left.is_number_unsigned() && left.get<std::int64_t>() < 0;
    bool const right_negative =
        right.is_number_integer() && !right.is_number_unsigned() && right.get<std::int64_t>() < 0;
    if (left_negative || right_negative)
        return left_negative && right_negative && left.get<std::int64_t>() == right.get<std::int64_t>();
    return left.get<std::uint64_t>() == right.get<std::uint64_t>();
}

} // namespace

// Numbers are handled before the type() comparison, which would tell signed from unsigned
// integers.
bool same_json_value(Json const& left, Json const& right) {
    if (left.is_number_integer() || right.is_number_integer())
        return left.is_number_integer() && right.is_number_integer() && same_integer(left, right);
    if (left.is_number_float() || right.is_number_float())
        return left.is_number_float() && right.is_number_float() && left.get<double>() == right.get<double>();
    if (left.type() != right.type())
        return false;
    if (left.is_array()) {
        if (left.size() != right.size())
            return false;
        for (std::size_t index = 0; index < left.size(); ++index) {
            if (!same_json_value(left[index], right[index]))
                return false;
        }
        return true;
    }
    if (left.is_object()) {
        if (left.size() != right.size())
            return false;
        // With equal sizes, finding each left key on the right proves that the key sets match.
        for (auto const& [key, value] : left.items()) {
            auto const found = right.find(key);
            if (found == right.end() || !same_json_value(value, *found))
                return false;
        }
        return true;
    }
    return left == right;
}

} // namespace tamsu
