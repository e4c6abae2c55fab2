#include "core/runtime/memory_files.h"

#include "core/environment/runtime_paths.h"
#include "core/support/files.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

namespace tamsu {

namespace fs = std::filesystem;

namespace {

bool is_missing(fs::path const& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::not_found;
}

// Text for trimming: the note itself may not be valid UTF-8 when it comes from a file.
std::string_view trim(std::string_view text) {
    return is_valid_utf8(text) ? trim_white_space(text) : text;
}

std::string_view trim_end(std::string_view text) {
    std::string_view const trimmed = trim(text);
    if (trimmed.empty())
        return {};
    return text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
}

Result<void> create_parent(fs::path const& path) {
    return create_folders(path.parent_path());
}

// The text of a memory file that is there; one that cannot be read as text is an error, so that
// nothing shows it as empty and then saves over it.
Result<std::string> read_memory_text(fs::path const& path) {
    auto text = read_file(path);
    if (!text)
        return text.error().with_prefix("could not read the memory file: ");
    if (!is_valid_utf8(*text))
        return Error("could not read the memory file: it is not UTF-8 text");
    return std::move(*text);
}

} // namespace

fs::path global_memory_path(AppEnv const& env) {
    return profile_config_dir(env) / "MEMORY.md";
}

Result<fs::path> memory_file_path(AppEnv const& env, std::string_view scope,
                                  std::optional<std::string_view> directory) {
    if (scope == "project") {
        if (!directory || directory->empty())
            return Error("no project folder");
        return fs::path(*directory) / "AGENTS.md";
    }
    if (scope == "global")
        return global_memory_path(env);
    return Error("unknown memory scope \"" + std::string(scope) + "\"");
}

Result<std::string> read_memory_file(AppEnv const& env, std::string_view scope,
                                     std::optional<std::string_view> directory) {
    fs::path const path = TRY(memory_file_path(env, scope, directory));
    if (is_missing(path))
        return std::string();
    return read_memory_text(path);
}

Result<void> write_memory_file(AppEnv const& env, std::string_view scope,
                               std::optional<std::string_view> directory, std::string_view text) {
    fs::path const path = TRY(memory_file_path(env, scope, directory));
    // A file the editor could not show is no file the user meant to replace.
    if (!is_missing(path))
        TRY(read_memory_text(path));
    if (trim(text).empty()) {
        std::error_code error;
        fs::remove(path, error);
        if (error)
            return file_system_error(error);
        return {};
    }
    TRY(create_parent(path));
    return write_file_durably(path, text);
}

Result<void> append_memory_file(AppEnv const& env, std::string_view scope,
                                std::optional<std::string_view> directory, std::string_view text) {
    std::string_view const note = trim(text);
    if (note.empty())
        return {};
    fs::path const path = TRY(memory_file_path(env, scope, directory));

    std::string current;
    if (!is_missing(path))
        current = TRY(read_memory_text(path));

    std::string content(trim_end(current));
    if (!content.empty())
        content += "\n\n";
    content += note;
    content += '\n';
    TRY(create_parent(path));
    return write_file_durably(path, content);
}

} // namespace tamsu
