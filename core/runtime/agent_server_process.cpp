#include "core/runtime/agent_server_process.h"

#include "core/environment/runtime_paths.h"
#include "core/runtime/agent_prompts.h"
#include "core/runtime/agent_runtime.h"
#include "core/runtime/proxy_settings.h"
#include "core/runtime/runtime_monitor.h"
#include "core/support/page_origin.h"
#include "core/support/path_text.h"
#include "core/support/utf8.h"
#include "core/workspace/folder_trust.h"
#include "core/workspace/locations.h"
#include "tamsu/platform/program_lookup.h"

#include <system_error>
#include <thread>

namespace tamsu {

std::optional<std::filesystem::path> runtime_ssh_config(std::filesystem::path const& runtime) {
    auto config = runtime / "ssh" / "config";
    std::error_code error;
    if (std::filesystem::is_regular_file(config, error))
        return config;
    return std::nullopt;
}

std::optional<std::filesystem::path> computer_use_dir(AppEnv const& env) {
    auto folder = resource_path_if_exists(env, "computer-use");
    std::error_code error;
    if (folder && std::filesystem::is_directory(*folder, error))
        return folder;
    return std::nullopt;
}

std::string runtime_path_var(std::filesystem::path const& runtime) {
    std::string path = platform::augmented_path_var();
    if (auto environment = jupyter_env_python(runtime)) {
        std::string scripts = platform_string_to_text(*environment / "bin");
        path = path.empty() ? scripts : scripts + ":" + path;
    }
    return path;
}

ProjectConfig project_config_for(AppEnv const& env) {
    auto const workspace = active_workspace_dir(env);
    if (workspace && folder_agent_trust(env, *workspace).trusted)
        return ProjectConfig::Read;
    return ProjectConfig::Withheld;
}

platform::Environment agent_server_environment(AppEnv const& env, EnvPairs const& proxy_pairs,
                                               ProjectConfig project_config) {
    auto const runtime = runtime_dir(env);
    auto environment = platform::Environment::current();
    environment.set("OPENCODE_SERVER_PASSWORD", runtime_password_value());
    environment.set("XDG_CONFIG_HOME", platform_string_to_text(runtime / "xdg-config"));
    environment.set("XDG_DATA_HOME", platform_string_to_text(runtime / "xdg-data"));
    environment.set("XDG_CACHE_HOME", platform_string_to_text(runtime / "xdg-cache"));
    environment.set("XDG_STATE_HOME", platform_string_to_text(runtime / "xdg-state"));
    environment.set("OPENCODE_DISABLE_CLAUDE_CODE", "1");
    environment.set("OPENCODE_DISABLE_EXTERNAL_SKILLS", "1");
    if (project_config == ProjectConfig::Withheld) {
        // The switch drops every configuration file, .opencode folder (plugins, tools, agents,
        // commands, skills, package installation) and instruction file of the folders. Skills are
        // instructions, not programs: their folder is named again, relative to each folder.
        environment.set("OPENCODE_DISABLE_PROJECT_CONFIG", "1");
        environment.set("OPENCODE_CONFIG_CONTENT", R"({"skills":{"paths":[".opencode/skills"]}})");
    }
    // The server must not fall back to a home folder of its own choosing.
    auto home = environment.get("HOME");
    environment.set("HOME", home && is_valid_utf8(*home) ? *home : "");
    environment.set("VEYRA_APP_VERSION", env.version);
    environment.set("PATH", runtime_path_var(runtime));
    environment.set("MPLBACKEND", "Agg");
    if (auto config = runtime_ssh_config(runtime))
        environment.set("VEYRA_SSH_CONFIG", platform_string_to_text(*config));
    if (auto folder = computer_use_dir(env))
        environment.set("VEYRA_COMPUTER_USE_DIR", platform_string_to_text(*folder));
    if (auto python_env = jupyter_env_python(runtime))
        environment.set("VIRTUAL_ENV", platform_string_to_text(*python_env));
    for (auto const& [name, value] : proxy_pairs)
        environment.set(name, value);
    return environment;
}

Result<platform::ChildProcess> start_agent_server(EnvState const& env, std::uint16_t port,
                                                  std::uint64_t generation,
                                                  std::filesystem::path const& workspace,
                                                  LaunchProxy const& proxy, ProjectConfig project_config) {
    auto const program = platform::find_sibling_exe("opencode");
    if (!program)
        return Error("bundled OpenCode binary not found next to the executable");

    platform::ProcessOptions options;
    options.program = *program;
    // Our page reads the server across origins; the server answers that for our origin alone, so a
    // frame in the window (a previewed page, of an origin of its own) cannot read it.
    options.arguments = {"serve",
                         "--hostname",
                         "127.0.0.1",
                         "--port",
                         std::to_string(port),
                         "--cors",
                         std::string(desktop_page_origin)};
    options.environment = agent_server_environment(*env, proxy.env_pairs, project_config);
    options.working_dir = workspace;
    // It writes the agent's files and installs packages into the folders' .opencode, whose
    // programs it runs.
    options.withheld_mode_bits = 022;
    options.stdin_mode = platform::Stdio::Inherit;
    options.stdout_mode = platform::Stdio::Null;
    options.stderr_mode = platform::Stdio::Pipe;
    record_launched_proxy(proxy.effective);

    auto child = spawn_process(options);
    if (!child)
        return child.error().with_prefix("failed to spawn opencode: ");
    // A server nobody watches could never be reported as ended, so it is not kept: the child is
    // killed when it goes out of scope.
    try {
        std::thread(runtime_monitor, env, std::move(child->stderr_pipe()), generation, child->pid()).detach();
    } catch (std::system_error const& error) {
        return Error(std::string("failed to start the runtime monitor: ") + error.what());
    }
    return std::move(*child);
}

} // namespace tamsu
