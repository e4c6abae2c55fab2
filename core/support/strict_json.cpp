/*
 * Parses one JSON text while noting repeated keys, which the parsed value can no longer show, and
 * then reads typed members out of its objects. The parse callback and the readers build paths in
 * the same form, and that match is how a reader finds the repeats in its own object. Getters
 * return none on a fault and clear the reader's flag, so callers check ok() after reading. A
 * nested reader has a flag of its own, which does not reach its parent.
 */
#include "core/support/strict_json.h"

#include <vector>

namespace tamsu {

std::optional<StrictDocument> parse_strict_document(std::string_view text) {
    struct OpenContainer {
        std::string path;
        bool is_object = false;
        std::set<std::string> keys;
    };
    std::vector<OpenContainer> open;
    std::string pending_key;
    StrictDocument document;
    // A container in an object is named by the latest key, one in an array by "[]". Elements of an
    // array thus share a path, and a key repeated in one element is a fault for the readers of its
    // siblings too.
    auto const child_path = [&] {
        if (open.empty())
            return std::string();
        return open.back().path + "/" + (open.back().is_object ? pending_key : std::string("[]"));
    };
    Json::parser_callback_t callback = [&](int, Json::parse_event_t event, Json& value) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            open.push_back({child_path(), event == Json::parse_event_t::object_start, {}});
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            open.pop_back();
            break;
        case Json::parse_event_t::key:
            pending_key = value.get<std::string>();
            // Keys arrive only inside an object, so `open` is not empty here.
            if (!open.back().keys.insert(pending_key).second)
                document.repeated_keys.emplace(open.back().path, pending_key);
            break;
        default:
            break;
        }
        return true;
    };
    try {
        document.value = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/true,
                                     /*ignore_comments=*/false);
    } catch (Json::exception const&) {
        return std::nullopt;
    }
    return document;
}

// The new reader refers to `object` and the document without copying them, so both must outlive
// it.
StrictObjectReader StrictObjectReader::nested(std::string_view key, Json const& object) const {
    return StrictObjectReader(object, m_path + "/" + std::string(key), m_document);
}

StrictObjectReader StrictObjectReader::element(std::string_view key, Json const& object) const {
    return StrictObjectReader(object, m_path + "/" + std::string(key) + "/[]", m_document);
}

Json const* StrictObjectReader::member(char const* key) {
    if (m_document.repeated_keys.contains({m_path, key}))
        m_ok = false;
    auto const found = m_object.find(key);
    if (found == m_object.end() || found->is_null())
        return nullptr;
    return &*found;
}

// Absence is a fault only for a required member, but a present value of the wrong type is a fault
// for an optional one too.
Json const* StrictObjectReader::typed(char const* key, Presence presence,
                                      bool (Json::*is_type)() const noexcept) {
    Json const* value = member(key);
    if (!value) {
        if (presence == Presence::Required)
            m_ok = false;
        return nullptr;
    }
    if (!(value->*is_type)()) {
        m_ok = false;
        return nullptr;
    }
    return value;
}

std::optional<std::string> StrictObjectReader::text(char const* key, Presence presence) {
    if (Json const* value = typed(key, presence, &Json::is_string))
        return value->get<std::string>();
    return std::nullopt;
}

std::optional<std::uint64_t> StrictObjectReader::integer(char const* key, Presence presence,
                                                         std::uint64_t largest) {
    // The parser stores plain digits as unsigned, a number with a minus as signed, and one with a
    // fraction, an exponent or too many digits for 64 bits as floating point, so 7 passes while
    // -7, 7.0 and 7e0 are faults.
    Json const* value = typed(key, presence, &Json::is_number_unsigned);
    if (!value)
        return std::nullopt;
    if (value->get<std::uint64_t>() > largest) {
        m_ok = false;
        return std::nullopt;
    }
    return value->get<std::uint64_t>();
}

Json const* StrictObjectReader::object(char const* key, Presence presence) {
    return typed(key, presence, &Json::is_object);
}

Json const* StrictObjectReader::array(char const* key, Presence presence) {
    return typed(key, presence, &Json::is_array);
}

} // namespace tamsu
