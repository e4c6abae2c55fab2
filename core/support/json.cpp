#include "core/support/json.h"

#include "core/support/hex.h"

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tamsu {

namespace {

struct DuplicateKeyFound {
    std::string key;
};

struct NestingTooDeep {};

// The length of a value's text, without the text.
struct CountedCharacters : nlohmann::detail::output_adapter_protocol<char> {
    std::size_t count = 0;
    void write_character(char) override { ++count; }
    void write_characters(char const*, std::size_t length) override { count += length; }
};

// Writing, comparing and copying a value recurse once per level, so a text nested deeper than any
// real document would overflow the stack long after it was read.
constexpr int max_nesting = 1000;

// The library starts its messages with an id such as "[json.exception.parse_error.101] ".
std::string without_exception_id(std::string_view message) {
    if (message.starts_with('[')) {
        if (auto const end = message.find("] "); end != std::string_view::npos)
            message.remove_prefix(end + 2);
    }
    return std::string(message);
}

} // namespace

Result<Json> parse_json(std::string_view text, DuplicateKeys duplicates) {
    // One set of seen keys per open object; the callback runs in document order.
    std::vector<std::set<std::string>> open_objects;
    Json::parser_callback_t callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::array_start:
            if (depth >= max_nesting)
                throw NestingTooDeep{};
            break;
        case Json::parse_event_t::object_start:
            if (depth >= max_nesting)
                throw NestingTooDeep{};
            open_objects.emplace_back();
            break;
        case Json::parse_event_t::object_end:
            open_objects.pop_back();
            break;
        case Json::parse_event_t::key:
            if (duplicates == DuplicateKeys::Reject &&
                !open_objects.back().insert(parsed.get<std::string>()).second)
                throw DuplicateKeyFound{parsed.get<std::string>()};
            break;
        default:
            break;
        }
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/true,
                           /*ignore_comments=*/false);
    } catch (NestingTooDeep const&) {
        return Error("nesting deeper than " + std::to_string(max_nesting) + " levels");
    } catch (DuplicateKeyFound const& found) {
        return Error("duplicate key `" + found.key + "`");
    } catch (Json::exception const& exception) {
        return Error(without_exception_id(exception.what()));
    }
}

namespace {

std::optional<unsigned> escaped_code_unit(std::string_view text, std::size_t backslash) {
    if (backslash + 6 > text.size() || text[backslash + 1] != 'u')
        return std::nullopt;
    return four_hex_digits(text.substr(backslash + 2, 4));
}

bool is_high_surrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether the text holds a \u escape that could be a surrogate's: most texts hold none and are
// passed on as they are.
bool may_hold_surrogate_escape(std::string_view json_text) {
    for (std::size_t at = json_text.find("\\u"); at != std::string_view::npos;
         at = json_text.find("\\u", at + 1)) {
        if (at + 2 < json_text.size() && (json_text[at + 2] == 'd' || json_text[at + 2] == 'D'))
            return true;
    }
    return false;
}

} // namespace

std::string replace_lone_surrogate_escapes(std::string_view json_text) {
    if (!may_hold_surrogate_escape(json_text))
        return std::string(json_text);
    std::string result;
    result.reserve(json_text.size());
    bool in_string = false;
    std::size_t i = 0;
    while (i < json_text.size()) {
        char const c = json_text[i];
        if (c == '"') {
            in_string = !in_string;
        } else if (in_string && c == '\\') {
            auto const unit = escaped_code_unit(json_text, i);
            if (unit && is_high_surrogate(*unit)) {
                auto const next = escaped_code_unit(json_text, i + 6);
                if (next && is_low_surrogate(*next)) {
                    result.append(json_text.substr(i, 12));
                    i += 12;
                    continue;
                }
            }
            if (unit && (is_high_surrogate(*unit) || is_low_surrogate(*unit))) {
                result.append("\\ufffd");
                i += 6;
                continue;
            }
            // Any other escape is two characters or more; copying the two keeps an escaped quote
            // from ending the string.
            result.append(json_text.substr(i, 2));
            i += 2;
            continue;
        }
        result.push_back(c);
        ++i;
    }
    return result;
}

std::string to_compact_json(Json const& value) {
    // Measured first, so that a large answer is written into a text of its own size and not
    // into one grown by doubling, which held half as much again beside the value.
    auto counted = std::make_shared<CountedCharacters>();
    nlohmann::detail::serializer<Json>(counted, ' ', Json::error_handler_t::replace)
        .dump(value, /*pretty_print=*/false, /*ensure_ascii=*/false, 0);
    std::string text;
    text.reserve(counted->count);
    nlohmann::detail::serializer<Json>(nlohmann::detail::output_adapter<char, std::string>(text), ' ',
                                       Json::error_handler_t::replace)
        .dump(value, /*pretty_print=*/false, /*ensure_ascii=*/false, 0);
    return text;
}

std::string to_pretty_json(Json const& value) {
    return value.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

Json* object_at(Json& parent, char const* name) {
    if (!parent.is_object())
        return nullptr;
    auto const found = parent.find(name);
    return found != parent.end() && found->is_object() ? &*found : nullptr;
}

Json const* member_at(Json const& value, std::initializer_list<char const*> path) {
    Json const* current = &value;
    for (char const* name : path) {
        if (!current->is_object())
            return nullptr;
        auto const found = current->find(name);
        if (found == current->end())
            return nullptr;
        current = &*found;
    }
    return current;
}

std::string describe_json_value(Json const& value) {
    switch (value.type()) {
    case Json::value_t::string:
        return "string " + to_compact_json(value);
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "integer `" + to_compact_json(value) + "`";
    case Json::value_t::number_float:
        return "floating point `" + to_compact_json(value) + "`";
    case Json::value_t::boolean:
        return "boolean `" + to_compact_json(value) + "`";
    case Json::value_t::null:
        return "null";
    case Json::value_t::array:
        return "sequence";
    case Json::value_t::object:
        return "map";
    default:
        return "value";
    }
}

} // namespace tamsu
