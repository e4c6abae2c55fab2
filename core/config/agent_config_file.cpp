/*
 * Turns the agent server's configuration text into a JSON root and back, and gives editors the
 * helpers that change the root under fixed member order rules. An editor gets its root from
 * parse_for_editor, changes it and makes the new text with config_to_text; comments are not part
 * of the root, so they are gone from that text. Nothing here saves the file or takes the shared
 * lock: a caller must hold the lock from reading the file until the edited text is saved.
 */
#include "core/config/agent_config_file.h"

#include "core/environment/runtime_paths.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace tamsu {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
// The 128th open bracket is still accepted, the 129th is refused.
constexpr int max_nesting = 128;

// The library's parse errors read "parse error at line L, column C: message"; the agent's texts
// put the place last.
std::string place_last(std::string const& text) {
    constexpr std::string_view head = "parse error at line ";
    if (!text.starts_with(head))
        return text;
    auto const comma = text.find(", column ", head.size());
    auto const colon = text.find(": ", head.size());
    if (comma == std::string::npos || colon == std::string::npos || colon < comma)
        return text;
    std::string const line = text.substr(head.size(), comma - head.size());
    std::string const column = text.substr(comma + 9, colon - comma - 9);
    return text.substr(colon + 2) + " at line " + line + " column " + column;
}

// The library has no nesting limit of its own, so a too-deep text is refused before it is read.
Result<void> check_nesting(std::string_view text) {
    int depth = 0;
    int line = 1;
    int column = 0;
    bool in_string = false;
    bool escaped = false;
    for (char const c : text) {
        // Columns count bytes, not characters. A line feed sets the count back to 0, so the first
        // byte of the next line is column 1.
        ++column;
        if (c == '\n') {
            ++line;
            column = 0;
        }
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            if (++depth > max_nesting)
                return Error("recursion limit exceeded at line " + std::to_string(line) + " column " +
                             std::to_string(column));
        } else if (c == '}' || c == ']') {
            // A surplus closing bracket can take the depth below zero; that is left for the parser
            // to refuse.
            --depth;
        }
    }
    return {};
}

Result<Json> parse_strict(std::string_view text) {
    TRY(check_nesting(text));
    auto parsed = parse_json(text, DuplicateKeys::KeepLast);
    if (!parsed)
        return Error(place_last(parsed.error().text()));
    return parsed;
}

// Copies a string starting at `i` (its opening quote) to `out`; returns the index after it.
std::size_t copy_string(std::string_view text, std::size_t i, std::string& out) {
    out += text[i++];
    while (i < text.size()) {
        char const c = text[i];
        // The backslash and the character after it are copied as a pair, so an escaped quote does
        // not end the string. A string without a closing quote runs to the end of the text.
        if (c == '\\' && i + 1 < text.size()) {
            out += text.substr(i, 2);
            i += 2;
            continue;
        }
        out += c;
        ++i;
        if (c == '"')
            break;
    }
    return i;
}

// Strings are copied whole, so the slashes in a value such as "a//b" are kept. A line comment
// leaves its line feed in place, and a block comment that is never closed runs to the end of the
// text.
std::string without_comments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            i = copy_string(text, i, out);
        } else if (text.substr(i, 2) == "//") {
            auto const end = text.find('\n', i);
            i = end == std::string_view::npos ? text.size() : end;
        } else if (text.substr(i, 2) == "/*") {
            auto const end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Expects a text without comments, because only white space is skipped between a comma and the
// bracket after it. In "[1, 2, ]" the first comma is followed by 2 and stays, the second by "]"
// and goes, which gives "[1, 2 ]".
std::string without_trailing_commas(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            i = copy_string(text, i, out);
            continue;
        }
        if (text[i] == ',') {
            auto const next = text.find_first_not_of(" \t\n\f\r", i + 1);
            if (next != std::string_view::npos && (text[next] == '}' || text[next] == ']')) {
                ++i;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

} // namespace

std::filesystem::path opencode_config_path(AppEnv const& env) {
    auto const folder = profile_config_dir(env);
    for (char const* name : {"opencode.jsonc", "opencode.json"}) {
        std::error_code error;
        auto const candidate = folder / name;
        // symlink_status does not follow links, so a link whose target is missing still counts as
        // an existing entry.
        if (std::filesystem::exists(std::filesystem::symlink_status(candidate, error)))
            return candidate;
    }
    return folder / "opencode.json";
}

std::mutex& agent_config_lock() {
    // Initialised once, even when several threads make the first call together, and then shared by
    // the whole process.
    static std::mutex lock;
    return lock;
}

Result<Json> parse_agent_config(std::string_view text) {
    // Taken off first, so that a text holding nothing but the mark counts as blank.
    if (text.starts_with(byte_order_mark))
        text.remove_prefix(byte_order_mark.size());
    if (is_valid_utf8(text) && is_blank(text))
        return Json::object();
    auto root = parse_strict(text);
    // Comments must go before the commas, since a comment may stand between a comma and its
    // closing bracket. When both tries fail, the error of the second one is returned.
    if (!root)
        root = parse_strict(without_trailing_commas(without_comments(text)));
    if (!root)
        return root;
    if (!root->is_object())
        return Error("config is not a JSON object");
    return root;
}

std::string config_to_text(Json const& root) {
    return to_pretty_json(root);
}

void report_unreadable_config(Error const& error) {
    std::fprintf(stderr,
                 "opencode config is unreadable and was left untouched: %s — no app setting can be "
                 "applied until it parses\n",
                 error.text().c_str());
}

std::optional<Json> parse_for_editor(std::string_view text) {
    auto root = parse_agent_config(text);
    if (!root) {
        report_unreadable_config(root.error());
        return std::nullopt;
    }
    return std::move(*root);
}

void remove_member(Json& object, std::string_view name) {
    if (!object.is_object())
        return;
    auto const found = object.find(name);
    if (found == object.end())
        return;
    // The library's erase closes the gap by shifting; the order rule wants the last member moved
    // into the gap instead, so the object is rebuilt.
    std::vector<std::pair<std::string, Json>> members;
    members.reserve(object.size());
    for (auto& [key, value] : object.items())
        members.emplace_back(key, std::move(value));
    // Moving the values out left the members in their places, so the iterator still gives the
    // right index. Removing b from a, b, c, d puts d into the gap and gives a, d, c; removing d
    // only drops the end.
    auto const index = static_cast<std::size_t>(std::distance(object.begin(), found));
    if (index + 1 != members.size())
        members[index] = std::move(members.back());
    members.pop_back();
    Json rebuilt = Json::object();
    for (auto& [key, value] : members)
        rebuilt[key] = std::move(value);
    object = std::move(rebuilt);
}

// The reference points into `object`, so use it before further members are added to or removed
// from that object.
Json& object_member(Json& object, std::string_view name) {
    Json& member = object[std::string(name)];
    if (!member.is_object())
        member = Json::object();
    return member;
}

Json& array_member(Json& object, std::string_view name) {
    Json& member = object[std::string(name)];
    if (!member.is_array())
        member = Json::array();
    return member;
}

bool has_member(Json const& object, std::string_view name) {
    return object.is_object() && object.contains(name);
}

} // namespace tamsu
