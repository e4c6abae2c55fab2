/*
 * Prepares a Python virtual environment below the runtime directory and installs one package into
 * it with uv. The package spec is checked before anything touches the disk, and the environment is
 * created only when its interpreter is missing. The install itself runs on every setup.
 */
#include "app/science_mcp.h"

#include "core/environment/runtime_paths.h"
#include "core/support/files.h"
#include "core/support/path_text.h"

namespace tamsu {

namespace {

bool is_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

} // namespace

std::filesystem::path science_mcp_env_dir(AppEnv const& env) {
    return runtime_dir(env) / "science-mcp-env";
}

std::filesystem::path science_mcp_python_path(AppEnv const& env) {
    return science_mcp_env_dir(env) / "bin" / "python";
}

std::optional<std::filesystem::path> find_science_mcp_python(AppEnv const& env) {
    auto const python = science_mcp_python_path(env);
    std::error_code error;
    // The error_code overload does not throw on a filesystem error; such an error counts as no
    // interpreter.
    if (!std::filesystem::exists(python, error))
        return std::nullopt;
    return python;
}

bool is_valid_package_spec(std::string_view spec) {
    // Without "==" the whole spec is the name. "pkg==1.2" yields "pkg", "==1.2" fails as empty,
    // and "pkg=1" fails because a name may not hold "=".
    auto const separator = spec.find("==");
    std::string_view const name = spec.substr(0, separator);
    // A leading "-" would make uv read the spec as an option.
    if (name.empty() || name.front() == '-')
        return false;
    for (char const c : name)
        if (!is_name_character(c))
            return false;
    for (char const c : spec)
        if (!is_name_character(c) && c != '=')
            return false;
    return true;
}

Result<std::filesystem::path> setup_science_mcp_env(AppEnv const& env, std::string_view package,
                                                    UvRun const& uv, ProgressSink const& progress) {
    if (!is_valid_package_spec(package))
        return Error("invalid package name");
    auto const folder = science_mcp_env_dir(env);
    TRY(create_folders(folder));
    if (!find_science_mcp_python(env))
        TRY(create_uv_venv(uv, folder, progress));
    UvRun install = uv;
    install.label = "uv pip install";
    install.arguments = {"pip", "install", "--python", platform_string_to_text(science_mcp_python_path(env)),
                         std::string(package)};
    TRY(run_uv(install, progress));
    return science_mcp_python_path(env);
}

} // namespace tamsu
