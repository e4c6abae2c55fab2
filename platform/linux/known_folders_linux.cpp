/*
 * Works out the user's home, data and documents folders from environment variables with fallbacks,
 * and the program's own path from /proc. app_data_dir needs home_dir only when XDG_DATA_HOME does
 * not decide, while documents_dir always needs it. No folder is created or checked for existence.
 */
#include "tamsu/platform/known_folders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace tamsu::platform {

namespace {

// A variable set to nothing counts as unset.
std::optional<std::string> non_empty_env(char const* name) {
    char const* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

// XDG base folders must be absolute; a relative value is to be ignored.
std::optional<std::filesystem::path> absolute_env_path(char const* name) {
    auto value = non_empty_env(name);
    if (!value || !std::filesystem::path(*value).is_absolute())
        return std::nullopt;
    return std::filesystem::path(*value);
}

// The value of XDG_DOCUMENTS_DIR in a user-dirs file: a quoted path, "$HOME/..." or absolute.
std::optional<std::filesystem::path> documents_from_user_dirs(std::filesystem::path const& file,
                                                              std::filesystem::path const& home) {
    std::ifstream in(file);
    std::string line;
    std::string const key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        if (!line.starts_with(key))
            continue;
        std::string value = line.substr(key.size());
        // The first line with the key decides: if its value is not quoted, the search ends and
        // documents_dir uses its default.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            return std::nullopt;
        value = value.substr(1, value.size() - 2);
        // With home /home/u, "$HOME/Docs" loses the six characters of "$HOME/" and gives
        // /home/u/Docs.
        if (value.starts_with("$HOME/"))
            return home / value.substr(6);
        if (value.starts_with("/"))
            return std::filesystem::path(value);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> home_dir() {
    if (auto home = non_empty_env("HOME"))
        return std::filesystem::path(*home);
    // The hint may be -1 when the system names no limit; 16384 bytes are used then.
    long const size_hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with found still null, so both are checked. The strings in
    // entry lie in buffer, so the path is copied out before the buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && *found->pw_dir != '\0')
        return std::filesystem::path(found->pw_dir);
    return std::nullopt;
}

Result<std::filesystem::path> app_data_dir(std::string_view identifier) {
    if (auto data_home = absolute_env_path("XDG_DATA_HOME"))
        return *data_home / identifier;
    auto home = home_dir();
    if (!home)
        return Error("unknown path");
    return *home / ".local" / "share" / identifier;
}

std::optional<std::filesystem::path> documents_dir() {
    auto home = home_dir();
    // Without a home there is no answer, even if XDG_CONFIG_HOME is set.
    if (!home)
        return std::nullopt;
    std::filesystem::path const config_home =
        absolute_env_path("XDG_CONFIG_HOME").value_or(*home / ".config");
    if (auto documents = documents_from_user_dirs(config_home / "user-dirs.dirs", *home))
        return documents;
    return *home / "Documents";
}

Result<std::filesystem::path> executable_path() {
    std::error_code error;
    // The link leads to the running program's file, whatever the current folder is.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return Error(os_error_text(error.value()));
    return path;
}

// Resources are expected in the folder that holds the program itself.
Result<std::filesystem::path> resource_dir() {
    auto const executable = TRY(executable_path());
    return executable.parent_path();
}

} // namespace tamsu::platform
