#include "core/gateway/gateway_redaction.h"

#include "core/support/ascii_text.h"
#include "core/support/unicode_text.h"
#include "core/workspace/preview_request.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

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

// Short names that mean a secret only as a word of their own: GITHUB_PAT, DB_PWD, but not PATH.
constexpr std::array secret_words = {"pat", "pwd", "pass", "passwd", "pw"};

bool has_secret_word(std::string_view name) {
    std::string const lower = to_lower_case(name);
    std::size_t start = 0;
    while (start < lower.size()) {
        std::size_t end = start;
        while (end < lower.size() && std::isalnum(static_cast<unsigned char>(lower[end])))
            ++end;
        if (std::ranges::find(secret_words, std::string_view(lower).substr(start, end - start)) !=
            secret_words.end())
            return true;
        start = end + 1;
    }
    return false;
}

bool is_secret_name(std::string_view name) {
    std::string const folded = folded_name(name);
    return has_secret_word(name) || std::ranges::any_of(secret_fragments, [&](char const* fragment) {
               return folded.find(fragment) != std::string::npos;
           });
}

bool is_secret_section(std::string_view name) {
    std::string const folded = to_lower_case(name);
    return std::ranges::find(secret_sections, folded) != secret_sections.end();
}

// "--token", "-api-key": a flag whose value follows it as the next word.
bool is_secret_flag(std::string_view word) {
    return word.size() > 1 && word.starts_with('-') && word.find('=') == std::string_view::npos &&
           is_secret_name(word);
}

// An address's user information, and the values of its query parameters with secret names.
std::string redact_address(std::string_view address) {
    std::size_t const scheme_end = address.find("://");
    std::size_t const authority = scheme_end + 3;
    std::size_t const authority_end = address.find_first_of("/?#", authority);
    std::string_view const host_part = address.substr(authority, authority_end - authority);
    std::string result(address.substr(0, authority));
    if (std::size_t const at = host_part.rfind('@'); at != std::string_view::npos)
        result += std::string(redacted) + std::string(host_part.substr(at));
    else
        result += host_part;
    if (authority_end == std::string_view::npos)
        return result;
    std::string_view rest = address.substr(authority_end);
    std::size_t const question = rest.find('?');
    if (question == std::string_view::npos)
        return result + std::string(rest);
    result += rest.substr(0, question + 1);
    rest.remove_prefix(question + 1);
    std::size_t const fragment = rest.find('#');
    std::string_view const query = rest.substr(0, fragment);
    std::string_view const after =
        fragment == std::string_view::npos ? std::string_view() : rest.substr(fragment);
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t const end = std::min(query.find('&', start), query.size());
        std::string_view const piece = query.substr(start, end - start);
        std::size_t const equals = piece.find('=');
        if (equals != std::string_view::npos && is_secret_name(decode_form_escapes(piece.substr(0, equals))))
            result += std::string(piece.substr(0, equals + 1)) + std::string(redacted);
        else
            result += piece;
        if (end == query.size())
            break;
        result += '&';
        start = end + 1;
    }
    return result + std::string(after);
}

// One word of a text: an address, a NAME=value pair, or a plain word.
std::string redact_word(std::string_view word) {
    std::size_t const scheme = word.find("://");
    std::size_t const equals = word.find('=');
    if (equals != std::string_view::npos && equals > 0 && equals < scheme &&
        is_secret_name(word.substr(0, equals)))
        return std::string(word.substr(0, equals + 1)) + std::string(redacted);
    if (scheme == std::string_view::npos)
        return std::string(word);
    // An address may stand inside quotes or brackets, or after "name=".
    std::size_t const opening = word.find_last_of("\"'(<[=,", scheme);
    std::size_t const from = opening == std::string_view::npos ? 0 : opening + 1;
    std::size_t const closing = std::min(word.find_first_of("\"'>)],", scheme), word.size());
    return std::string(word.substr(0, from)) + redact_address(word.substr(from, closing - from)) +
           std::string(word.substr(closing));
}

bool is_separator(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

// A text that may hold a command line or a header: "--token X", "KEY=value", "Authorization: ..."
// and addresses with secrets have them replaced; the rest stays as it is.
std::string redact_text(std::string_view text) {
    std::string result;
    bool value_follows = false;
    std::size_t index = 0;
    while (index < text.size()) {
        if (is_separator(text[index])) {
            result += text[index++];
            continue;
        }
        std::size_t end = index;
        while (end < text.size() && !is_separator(text[end]))
            ++end;
        std::string_view const word = text.substr(index, end - index);
        index = end;
        if (value_follows) {
            result += redacted;
            value_follows = false;
            continue;
        }
        // "Authorization: Bearer x", "X-Api-Key: y": the rest of the line is the secret.
        if (word.size() > 1 && word.ends_with(':') && is_secret_name(word)) {
            result += word;
            std::size_t const line_end = std::min(text.find('\n', index), text.size());
            if (line_end > index)
                result += " " + std::string(redacted);
            index = line_end;
            continue;
        }
        value_follows = is_secret_flag(word) || equals_ignoring_ascii_case(word, "bearer");
        result += redact_word(word);
    }
    return result;
}

void redact_section(Json& section) {
    if (!section.is_object()) {
        section = redacted;
        return;
    }
    for (auto& [name, member] : section.items())
        member = redacted;
}

// A command given as its words: a secret flag's value is the next element.
void redact_words(Json& list) {
    bool value_follows = false;
    for (auto& element : list) {
        if (!element.is_string()) {
            value_follows = false;
            redact_secrets(element);
            continue;
        }
        std::string const word = element.get<std::string>();
        if (value_follows) {
            element = redacted;
            value_follows = false;
            continue;
        }
        value_follows = is_secret_flag(word);
        element = redact_text(word);
    }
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
        redact_words(value);
    } else if (value.is_string()) {
        value = redact_text(value.get<std::string>());
    }
}

} // namespace tamsu
