#include "core/gateway/gateway_redaction.h"

#include "core/support/unicode_text.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace tamsu {

namespace {

constexpr std::string_view redacted = "__redacted__";
constexpr std::array secret_fragments = {"key", "secret", "token", "password", "auth", "credential"};
constexpr std::array secret_sections = {"options", "environment", "headers"};

// "X-Api-Key", "api_key" and "apiKey" all read "xapikey" or "apikey".
std::string folded_name(std::string_view name) {
    std::string folded;
    for (char const character : to_lower_case(name)) {
        auto const byte = static_cast<unsigned char>(character);
        if (byte >= 0x80 || (character >= 'a' && character <= 'z') || (character >= '0' && character <= '9'))
            folded += character;
    }
    return folded;
}

bool is_secret_name(std::string_view name) {
    std::string const folded = folded_name(name);
    return std::ranges::any_of(
        secret_fragments, [&](char const* fragment) { return folded.find(fragment) != std::string::npos; });
}

bool is_secret_section(std::string_view name) {
    std::string const folded = to_lower_case(name);
    return std::ranges::find(secret_sections, folded) != secret_sections.end();
}

void redact_section(Json& section) {
    if (!section.is_object()) {
        section = redacted;
        return;
    }
    for (auto& [name, member] : section.items())
        member = redacted;
}

} // namespace

void redact_secrets(Json& value) {
    if (value.is_object()) {
        for (auto& [name, member] : value.items()) {
            if (is_secret_name(name))
                member = redacted;
            else if (is_secret_section(name))
                redact_section(member);
            else
                redact_secrets(member);
        }
    } else if (value.is_array()) {
        for (auto& element : value)
            redact_secrets(element);
    }
}

} // namespace tamsu
