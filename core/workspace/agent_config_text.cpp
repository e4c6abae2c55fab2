#include "core/workspace/agent_config_text.h"

#include "core/support/files.h"
#include "core/support/safe_files.h"

namespace tamsu {

namespace {

// Far beyond any hand-written configuration or the key file it names.
constexpr std::uint64_t file_size_limit = 1 << 20;

Result<std::string> read_bounded(std::filesystem::path const& file) {
    auto const opened = TRY(open_regular_file(file));
    auto text = TRY(read_descriptor(opened.get(), file_size_limit));
    if (text.size() > file_size_limit)
        return file_too_large_error(file, file_size_limit);
    return text;
}

// The text between the quotes of the value as a JSON string, which is how the server escapes it.
std::string json_string_text(std::string const& value) {
    std::string const quoted = to_compact_json(Json(value));
    return quoted.substr(1, quoted.size() - 2);
}

std::string trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    auto const first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return "";
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

// A value that could end a string or a comment is refused: the server's own reading of it is not
// ours to repeat exactly.
bool may_change_the_shape(std::string_view value) {
    for (char const character : value) {
        if (character == '"' || character == '\\' || character == '*' ||
            static_cast<unsigned char>(character) < 0x20)
            return true;
    }
    return false;
}

// Every `{prefix…}` in the text, with `replace` giving what stands for the name inside; it is
// given the text before the reference too.
template <typename Replace>
Result<std::string> substitute(std::string_view text, std::string_view prefix, Replace&& replace) {
    std::string out;
    std::size_t cursor = 0;
    while (true) {
        auto const start = text.find(prefix, cursor);
        if (start == std::string_view::npos)
            break;
        auto const end = text.find('}', start + prefix.size());
        if (end == std::string_view::npos)
            break;
        if (end == start + prefix.size()) {
            // An empty name is no reference: the server looks for one at the next character.
            out += text.substr(cursor, start + 1 - cursor);
            cursor = start + 1;
            continue;
        }
        out += text.substr(cursor, start - cursor);
        std::string_view const name = text.substr(start + prefix.size(), end - start - prefix.size());
        out += TRY(replace(name, text.substr(0, start)));
        cursor = end + 1;
    }
    out += text.substr(cursor);
    return out;
}

Result<std::string> environment_value(platform::Environment const& variables, std::string_view name) {
    std::string const text = variables.get(name).value_or("");
    if (may_change_the_shape(text))
        return Error("the variable " + std::string(name) + " may read otherwise for the agent");
    return text;
}

std::filesystem::path named_file(std::filesystem::path const& folder, platform::Environment const& variables,
                                 std::string_view name) {
    if (name.starts_with("~/"))
        return std::filesystem::path(variables.get("HOME").value_or("")) / name.substr(2);
    std::filesystem::path const path(name);
    return path.is_absolute() ? path : folder / path;
}

} // namespace

Result<Json> read_agent_config_file(std::filesystem::path const& file, platform::Environment const& variables,
                                    std::string& read) {
    auto const raw = read_bounded(file);
    if (!raw)
        return raw.error();
    read += *raw;
    std::string const with_environment =
        TRY(substitute(*raw, "{env:", [&](std::string_view name, std::string_view) {
            return environment_value(variables, name);
        }));
    auto const folder = file.parent_path();
    std::string const text = TRY(
        substitute(with_environment,
                   "{file:", [&](std::string_view name, std::string_view before) -> Result<std::string> {
                       // A reference on a line that a comment starts before it is left as it stands.
                       std::string_view line = before;
                       if (auto const line_start = before.rfind('\n'); line_start != std::string_view::npos)
                           line.remove_prefix(line_start + 1);
                       if (trimmed(line).starts_with("//"))
                           return "{file:" + std::string(name) + "}";
                       auto const content = read_bounded(named_file(folder, variables, name));
                       if (!content)
                           return content.error().with_prefix("{file:" + std::string(name) + "}: ");
                       read += *content;
                       return json_string_text(trimmed(*content));
                   }));
    Json parsed = Json::parse(text, nullptr, false, true);
    if (parsed.is_discarded() || !parsed.is_object())
        return Error("not a JSON object");
    return parsed;
}

} // namespace tamsu
