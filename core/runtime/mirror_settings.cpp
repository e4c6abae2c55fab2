/*
 * Keeps the two mirror URLs in a small line-based text file and turns them into environment
 * variables for child processes. Writing trims and checks both values before storing them; reading
 * is lenient and falls back to unset values instead of failing. Both the front end's JSON answer
 * and the environment list go through the same parser, so they see the same setting. The file is
 * read anew on each call, so a change takes effect at the next one.
 */
#include "core/runtime/mirror_settings.h"

#include "core/environment/runtime_paths.h"
#include "core/runtime/proxy_settings.h"
#include "core/support/files.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

namespace tamsu {

std::filesystem::path mirrors_file(std::filesystem::path const& app_data_dir) {
    return app_data_dir / "runtime" / "mirrors.txt";
}

MirrorSetting parse_mirrors_text(std::string_view text) {
    MirrorSetting setting;
    while (!text.empty()) {
        auto const end = text.find('\n');
        // For the last line `end` is npos: substr then takes all that is left, and the next
        // statement empties `text`, which ends the loop.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line = trim_white_space(line);
        // The line is already trimmed, so a blank found here has a key before it and a value after
        // it. "pypi" alone has none and is skipped; "pypi   X" gives the value "X". A repeated key
        // keeps its last value.
        auto const blank = line.find(' ');
        if (blank == std::string_view::npos)
            continue;
        std::string_view const key = line.substr(0, blank);
        std::string value(trim_white_space(line.substr(blank + 1)));
        if (key == "pypi")
            setting.pypi = std::move(value);
        else if (key == "python")
            setting.python = std::move(value);
    }
    return setting;
}

MirrorSetting parse_mirrors_file(std::filesystem::path const& app_data_dir) {
    auto const text = read_file(mirrors_file(app_data_dir));
    if (!text || !is_valid_utf8(*text))
        return {};
    return parse_mirrors_text(*text);
}

Json read_mirror_setting(AppEnv const& env) {
    MirrorSetting const setting = parse_mirrors_file(env.app_data_dir);
    Json answer = Json::object();
    answer["pypi"] = setting.pypi;
    answer["python"] = setting.python;
    return answer;
}

Result<void> check_mirror_url(std::string_view url) {
    std::string_view rest;
    if (url.starts_with("https://"))
        rest = url.substr(8);
    else if (url.starts_with("http://"))
        rest = url.substr(7);
    else
        return Error("mirror URL must start with http:// or https://");
    if (rest.substr(0, rest.find('/')).empty())
        return Error("mirror URL needs a host");
    for (char const character : url) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters without this cast.
        auto const byte = static_cast<unsigned char>(character);
        if (byte < 0x20 || byte == 0x7f)
            return Error("mirror URL must not contain control characters");
    }
    return {};
}

Result<void> write_mirror_setting(AppEnv const& env, std::string_view pypi, std::string_view python) {
    pypi = trim_white_space(pypi);
    python = trim_white_space(python);
    // Both values are checked before the file is touched, so one bad URL leaves the stored pair as
    // it was.
    if (!pypi.empty())
        TRY(check_mirror_url(pypi));
    if (!python.empty())
        TRY(check_mirror_url(python));
    std::string content;
    if (!pypi.empty())
        content += "pypi " + std::string(pypi);
    // The line break goes only between two entries; a python mirror alone starts the file. With
    // both unset the file is written empty, which reads back as unset.
    if (!python.empty())
        content += (content.empty() ? "" : "\n") + std::string("python ") + std::string(python);
    TRY(ensure_runtime_dir(env));
    return write_file_durably(mirrors_file(env.app_data_dir), content);
}

std::vector<std::pair<std::string, std::string>> apply_mirror_env(AppEnv const& env) {
    auto pairs = child_proxy_env(env);
    MirrorSetting const mirrors = parse_mirrors_file(env.app_data_dir);
    if (!mirrors.pypi.empty())
        pairs.emplace_back("UV_DEFAULT_INDEX", mirrors.pypi);
    if (!mirrors.python.empty())
        pairs.emplace_back("UV_PYTHON_INSTALL_MIRROR", mirrors.python);
    return pairs;
}

} // namespace tamsu
