/*
 * Parses proxy settings held as text, giving either one proxy address or a list of bypass entries.
 * Both parsers cut their input with the same splitter, which decodes it to well-formed UTF-8 first
 * so that it can step through whole characters. Address candidates are then normalized to an http
 * or https URL and ranked, while bypass entries are filtered by their wildcards.
 */
#include "core/support/ascii_text.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "tamsu/platform/system_proxy.h"

#include <array>

namespace tamsu::platform {

namespace {

char32_t code_point_at(std::string_view text, std::size_t at, std::size_t length) {
    auto const lead = static_cast<unsigned char>(text[at]);
    if (length == 1)
        return lead;
    // The shift leaves the lead byte's payload bits: 0x0F for length 3. E2 80 83 gives 2, then
    // 0x80, then 0x2003, an em space.
    char32_t code_point = lead & (0x7Fu >> length);
    for (std::size_t index = 1; index < length; ++index)
        code_point = (code_point << 6) | (static_cast<unsigned char>(text[at + index]) & 0x3Fu);
    return code_point;
}

// The non-empty pieces of `text` between any of `separators` and any Unicode white space.
std::vector<std::string> split_entries(std::string_view bytes, std::string_view separators) {
    std::string const text = decode_utf8_lossy(bytes);
    std::vector<std::string> entries;
    std::size_t start = 0;
    std::size_t at = 0;
    auto const close_entry = [&](std::size_t end) {
        if (end > start)
            entries.emplace_back(text.substr(start, end - start));
    };
    while (at < text.size()) {
        std::size_t const length = utf8_sequence_length(static_cast<unsigned char>(text[at]));
        bool const separates = (length == 1 && separators.find(text[at]) != std::string_view::npos) ||
                               is_white_space(code_point_at(text, at, length));
        if (separates) {
            close_entry(at);
            start = at + length;
        }
        at += length;
    }
    close_entry(text.size());
    return entries;
}

std::optional<std::string> normalize_proxy_value(std::string_view value) {
    value = trim_white_space(value);
    while (value.ends_with('/'))
        value.remove_suffix(1);
    if (value.empty())
        return std::nullopt;
    auto const separator = value.find("://");
    if (separator == std::string_view::npos)
        return "http://" + std::string(value);
    std::string const scheme = to_ascii_lower(value.substr(0, separator));
    std::string_view const rest = value.substr(separator + 3);
    if (rest.empty() || (scheme != "http" && scheme != "https"))
        return std::nullopt;
    return scheme + "://" + std::string(rest);
}

} // namespace

std::optional<std::string> normalize_proxy_string(std::string_view text) {
    enum Slot { Https, Http, Plain };
    std::array<std::optional<std::string>, 3> slots;
    for (std::string_view entry : split_entries(text, ";")) {
        Slot slot = Plain;
        std::string_view value = entry;
        if (auto const equals = entry.find('='); equals != std::string_view::npos) {
            std::string const protocol = to_ascii_lower(entry.substr(0, equals));
            if (protocol == "https")
                slot = Https;
            else if (protocol == "http")
                slot = Http;
            else
                continue;
            value = entry.substr(equals + 1);
        }
        if (!slots[slot])
            slots[slot] = normalize_proxy_value(value);
    }
    for (auto& slot : slots)
        if (slot)
            return std::move(slot);
    return std::nullopt;
}

std::vector<std::string> parse_proxy_bypass(std::string_view text) {
    std::vector<std::string> bypass;
    for (std::string& entry : split_entries(text, " ,;")) {
        if (to_ascii_lower(entry) == "<local>")
            continue;
        // Only the star goes, so "*.example.com" becomes ".example.com". An entry with a star left
        // after this, such as "10.*", is dropped below.
        if (entry.starts_with("*."))
            entry.erase(0, 1);
        if (entry.find('*') != std::string::npos)
            continue;
        bypass.push_back(std::move(entry));
    }
    return bypass;
}

} // namespace tamsu::platform
