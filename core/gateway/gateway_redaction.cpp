#include "core/gateway/gateway_redaction.h"

#include "core/support/ascii_text.h"
#include "core/support/byte_scan.h"
#include "core/support/percent_encoding.h"
#include "core/support/unicode_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

using redaction::Context;
using redaction::MemberTreatment;
using redaction::Treatment;
using redaction::ValueKind;

namespace {

constexpr std::string_view redacted = redaction::marker;
constexpr std::array secret_fragments = {"key",  "secret",     "token",  "password",
                                         "auth", "credential", "license"};
// Names that carry a credential only in an address's query.
constexpr std::array secret_query_fragments = {"sig", "code", "session", "jwt", "pass", "pwd", "sid"};
constexpr std::array secret_sections = {"env",           "environment",       "headers",
                                        "options",       "initialization",    "initializationoptions",
                                        "body",          "requestbodyvalues", "responseheaders",
                                        "requestheaders"};
// Echoes of what a provider answered, whatever their shape.
constexpr std::array whole_secrets = {"responsebody"};
// Members whose texts are command lines, where short flags carry secrets too.
constexpr std::array command_names = {"command", "cmd", "args", "arguments", "argv", "exec", "script"};

// Well-known shapes of keys, by prefix, and the least length of the whole word.
struct KeyShape {
    std::string_view prefix;
    std::size_t least;
};
constexpr std::array key_shapes = {
    KeyShape{"sk-", 20},   KeyShape{"sk_", 20},         KeyShape{"rk_", 20},    KeyShape{"pk_live_", 16},
    KeyShape{"ghp_", 20},  KeyShape{"gho_", 20},        KeyShape{"ghu_", 20},   KeyShape{"ghs_", 20},
    KeyShape{"ghr_", 20},  KeyShape{"github_pat_", 20}, KeyShape{"glpat-", 20}, KeyShape{"xoxb-", 15},
    KeyShape{"xoxp-", 15}, KeyShape{"xoxa-", 15},       KeyShape{"xoxs-", 15},  KeyShape{"xoxr-", 15},
    KeyShape{"AKIA", 16},  KeyShape{"ASIA", 16},        KeyShape{"AIza", 30},   KeyShape{"hf_", 20},
    KeyShape{"eyJ", 30},
};

// Every member's name is read, so an ASCII one, as nearly all are, is not given to the Unicode
// library.
std::string lower_name(std::string_view name) {
    bool const ascii = std::ranges::all_of(name, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? to_ascii_lower(name) : to_lower_case(name);
}

// "X-Api-Key", "api_key" and "apiKey" all read "xapikey" or "apikey".
std::string folded_name(std::string_view name) {
    std::string folded;
    for (char const character : lower_name(name)) {
        auto const byte = static_cast<unsigned char>(character);
        if (byte >= 0x80 || (character >= 'a' && character <= 'z') || (character >= '0' && character <= '9'))
            folded += character;
    }
    return folded;
}

// Short names that mean a secret only as a word of their own: GITHUB_PAT, DB_PWD, but not PATH.
constexpr std::array secret_words = {"pat", "pwd", "pass", "passwd", "pw"};

bool has_secret_word(std::string_view name) {
    std::string const lower = lower_name(name);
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

bool holds_fragment(std::string_view folded, auto const& fragments) {
    return std::ranges::any_of(
        fragments, [&](char const* fragment) { return folded.find(fragment) != std::string::npos; });
}

bool is_secret_name(std::string_view name) {
    return has_secret_word(name) || holds_fragment(folded_name(name), secret_fragments);
}

bool is_one_of(std::string_view folded, auto const& names) {
    return std::ranges::find(names, folded) != names.end();
}

bool is_key_character(char character) {
    auto const byte = static_cast<unsigned char>(character);
    return static_cast<unsigned char>((byte | 0x20) - 'a') < 26 ||
           static_cast<unsigned char>(byte - '0') < 10 || byte == '-' || byte == '_' || byte == '.' ||
           byte == '*';
}

// What ends a run of the characters keys are made of.
constexpr auto key_run_stops = [](ByteBlock const& bytes) -> ByteMask {
    ByteBlock const lower = bytes | 0x20;
    return ~((static_cast<ByteBlock>(lower - 'a') < 26) | (static_cast<ByteBlock>(bytes - '0') < 10) |
             (bytes == '-') | (bytes == '_') | (bytes == '.') | (bytes == '*'));
};

// Replaces words of the well-known key shapes, wherever they stand in the text; a shape can start
// only where a run of key characters starts, so the runs are copied whole.
void redact_key_shapes_into(std::string_view text, std::string& out) {
    std::size_t index = 0;
    while (index < text.size()) {
        std::size_t const end = find_stop(text, index, key_run_stops);
        std::string_view const run = text.substr(index, end - index);
        auto const shape =
            run.empty() ? key_shapes.end() : std::ranges::find_if(key_shapes, [&](KeyShape const& s) {
                return run.starts_with(s.prefix);
            });
        if (shape != key_shapes.end() && run.size() >= shape->least)
            out += redacted;
        else
            out += run;
        index = end;
        while (index < text.size() && !is_key_character(text[index]))
            ++index;
        out += text.substr(end, index - end);
    }
}

bool has_key_shape(std::string_view word) {
    std::string result;
    redact_key_shapes_into(word, result);
    return result != word;
}

// A value in an address that looks generated rather than written: long, of the characters keys
// are made of, with letters and digits mixed, and not a name of hyphenated words.
bool looks_like_key(std::string_view value) {
    if (has_key_shape(value))
        return true;
    if (value.size() < 20)
        return false;
    std::size_t letters = 0;
    std::size_t digits = 0;
    std::size_t hyphens = 0;
    for (char const character : value) {
        if (std::isalpha(static_cast<unsigned char>(character)))
            ++letters;
        else if (std::isdigit(static_cast<unsigned char>(character)))
            ++digits;
        else if (character == '-')
            ++hyphens;
        else if (character != '_' && character != '.' && character != '~' && character != '+' &&
                 character != '/' && character != '=' && character != '%')
            return false;
    }
    return letters >= 4 && digits >= 4 && hyphens <= 3;
}

bool is_secret_query_name(std::string_view name) {
    std::string const folded = folded_name(name);
    return is_secret_name(name) || holds_fragment(folded, secret_query_fragments);
}

// A fragment kept is a plain anchor: a short word of letters, digits and a few marks.
bool is_plain_anchor(std::string_view fragment) {
    return fragment.size() <= 64 && !looks_like_key(fragment) && std::ranges::all_of(fragment, [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
           });
}

// Each piece between separators, as `redact` gives it back, joined again.
std::string redact_pieces(std::string_view text, char separator, auto const& redact) {
    std::string result;
    std::size_t start = 0;
    while (true) {
        std::size_t const end = std::min(text.find(separator, start), text.size());
        result += redact(text.substr(start, end - start));
        if (end == text.size())
            return result;
        result += separator;
        start = end + 1;
    }
}

std::string redact_path(std::string_view path) {
    return redact_pieces(path, '/', [](std::string_view segment) {
        return looks_like_key(decode_form_escapes(segment)) ? std::string(redacted) : std::string(segment);
    });
}

std::string redact_query(std::string_view query) {
    return redact_pieces(query, '&', [](std::string_view piece) {
        std::size_t const equals = piece.find('=');
        if (equals == std::string_view::npos)
            return looks_like_key(decode_form_escapes(piece)) ? std::string(redacted) : std::string(piece);
        std::string_view const name = piece.substr(0, equals);
        if (is_secret_query_name(decode_form_escapes(name)) ||
            looks_like_key(decode_form_escapes(piece.substr(equals + 1))))
            return std::string(name) + "=" + std::string(redacted);
        return std::string(piece);
    });
}

// An address's user information, key-like path segments, its query's secrets and a fragment that
// is no plain anchor.
std::string redact_address(std::string_view address) {
    std::size_t const authority = address.find("://") + 3;
    std::size_t const authority_end = std::min(address.find_first_of("/?#", authority), address.size());
    std::string_view const host_part = address.substr(authority, authority_end - authority);
    std::string result(address.substr(0, authority));
    if (std::size_t const at = host_part.rfind('@'); at != std::string_view::npos)
        result += std::string(redacted) + std::string(host_part.substr(at));
    else
        result += host_part;
    std::string_view rest = address.substr(authority_end);
    std::size_t const hash = rest.find('#');
    std::string_view const fragment =
        hash == std::string_view::npos ? std::string_view() : rest.substr(hash + 1);
    rest = rest.substr(0, hash);
    std::size_t const question = rest.find('?');
    result += redact_path(rest.substr(0, question));
    if (question != std::string_view::npos)
        result += "?" + redact_query(rest.substr(question + 1));
    if (hash != std::string_view::npos)
        result += "#" + (is_plain_anchor(fragment) ? std::string(fragment) : std::string(redacted));
    return result;
}

// One word of a text: an address, a NAME=value pair, or a plain word.
void redact_word_into(std::string_view word, std::string& out) {
    std::size_t const scheme = word.find("://");
    std::size_t const equals = word.find('=');
    if (equals != std::string_view::npos && equals > 0 && equals < scheme &&
        is_secret_name(word.substr(0, equals))) {
        out += word.substr(0, equals + 1);
        out += redacted;
        return;
    }
    if (scheme == std::string_view::npos)
        return redact_key_shapes_into(word, out);
    // An address may stand inside quotes or brackets, or after "name=".
    std::size_t const opening = word.find_last_of("\"'(<[=,", scheme);
    std::size_t const from = opening == std::string_view::npos ? 0 : opening + 1;
    std::size_t const closing = std::min(word.find_first_of("\"'>)],", scheme), word.size());
    redact_key_shapes_into(word.substr(0, from), out);
    out += redact_address(word.substr(from, closing - from));
    redact_key_shapes_into(word.substr(closing), out);
}

// What a word says of the next: that it is a secret ("--token", "-p" in a command, "Bearer").
bool value_follows(std::string_view word, Context context) {
    if (equals_ignoring_ascii_case(word, "bearer"))
        return true;
    if (word.size() < 2 || !word.starts_with('-') || word.find('=') != std::string_view::npos)
        return false;
    if (word.starts_with("--"))
        return is_secret_name(word) || equals_ignoring_ascii_case(word, "--user");
    return context == Context::Command && (word == "-p" || word == "-u");
}

// "-pX" and "-uadmin:X" in a command: the value joined to its flag.
std::optional<std::string> joined_secret(std::string_view word, Context context) {
    if (context != Context::Command || word.size() < 3 || word.starts_with("--"))
        return std::nullopt;
    if (word.starts_with("-p"))
        return "-p" + std::string(redacted);
    if (word.starts_with("-u") && word.find(':') != std::string_view::npos)
        return std::string(word.substr(0, word.find(':') + 1)) + std::string(redacted);
    return std::nullopt;
}

bool is_separator(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

constexpr auto separator_stops = [](ByteBlock const& bytes) -> ByteMask {
    return (bytes == ' ') | (bytes == '\t') | (bytes == '\n') | (bytes == '\r');
};

} // namespace

// A text that may hold a command line or a header: secret flags and their values, "KEY=value",
// "Authorization: ...", keys and addresses with secrets have them replaced; the rest stays.
void redaction::redact_text_into(std::string_view text, Context context, std::string& out) {
    bool secret_next = false;
    std::size_t index = 0;
    while (index < text.size()) {
        std::size_t end = index;
        while (end < text.size() && is_separator(text[end]))
            ++end;
        out += text.substr(index, end - index);
        index = end;
        end = find_stop(text, end, separator_stops);
        if (end == index)
            break;
        std::string_view const word = text.substr(index, end - index);
        index = end;
        if (secret_next) {
            out += redacted;
            secret_next = false;
            continue;
        }
        // "Authorization: Bearer x", "X-Api-Key: y": the rest of the line is the secret.
        if (word.size() > 1 && word.ends_with(':') && is_secret_name(word)) {
            out += word;
            std::size_t const line_end = std::min(text.find('\n', index), text.size());
            if (line_end > index) {
                out += ' ';
                out += redacted;
            }
            index = line_end;
            continue;
        }
        if (auto joined = joined_secret(word, context)) {
            out += *joined;
            continue;
        }
        secret_next = value_follows(word, context);
        redact_word_into(word, out);
    }
}

void redaction::redact_list_word_into(std::string_view word, Context context, bool& secret_next,
                                      std::string& out) {
    if (secret_next) {
        out += redacted;
        secret_next = false;
        return;
    }
    if (auto joined = joined_secret(word, Context::Command)) {
        out += *joined;
        return;
    }
    secret_next = value_follows(word, Context::Command);
    redact_text_into(word, context, out);
}

MemberTreatment redaction::member_treatment(std::string_view name, ValueKind kind) {
    std::string const folded = folded_name(name);
    // A message's usage counts, which the web client shows.
    if (folded == "tokens" && kind == ValueKind::Object)
        return {Treatment::Walk, Context::Text};
    if (is_secret_name(name) || is_one_of(folded, whole_secrets))
        return {Treatment::Replace, Context::Text};
    if (is_one_of(folded, secret_sections)) {
        if (kind == ValueKind::Object)
            return {Treatment::ReplaceMembers, Context::Text};
        return {kind == ValueKind::Array ? Treatment::Walk : Treatment::Replace, Context::Text};
    }
    return {Treatment::Walk, is_one_of(folded, command_names) ? Context::Command : Context::Text};
}

bool is_json_content_type(std::string_view content_type) {
    std::string const type = to_lower_case(trim_white_space(content_type.substr(0, content_type.find(';'))));
    return type.empty() || type == "application/json" || type.ends_with("+json");
}

bool answer_passes_unredacted(std::string_view decoded_path) {
    return std::ranges::any_of(std::array{"/file", "/find"}, [&](std::string_view prefix) {
        return starts_with_ignoring_ascii_case(decoded_path, prefix) &&
               (decoded_path.size() == prefix.size() || decoded_path[prefix.size()] == '/');
    });
}

} // namespace tamsu
