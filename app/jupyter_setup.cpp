/*
 * Builds the Python environment for JupyterLab with uv and records the server's port and token.
 * The steps go from folder to interpreter to packages to server.json, and the first failure ends
 * the set-up. It can be repeated: an existing interpreter and readable server meta are kept.
 */
#include "app/jupyter_setup.h"

#include "core/jupyter/jupyter_env.h"
#include "core/kernels/python_resolution.h"
#include "core/runtime/mirror_settings.h"
#include "core/runtime/process_helpers.h"
#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/support/random.h"

namespace tamsu {

Result<void> setup_jupyter_env(AppEnv const& env, UvRun const& uv, ProgressSink const& progress) {
    std::filesystem::path const folder = jupyter_env_dir(env);
    TRY(create_folders(folder));
    if (!find_jupyter_env_python(env))
        TRY(create_uv_venv(uv, folder, progress));

    // Copies the caller's run, so task, environment and limits carry over and only label and
    // arguments change.
    UvRun install = uv;
    install.label = "uv pip install";
    install.arguments = {"pip", "install", "--python",
                         platform_string_to_text(jupyter_env_tool(env, "python"))};
    for (std::string_view const package : jupyter_packages)
        install.arguments.emplace_back(package);
    // A failed install returns here, before a first server.json is written; start_jupyter_server
    // then still reports the set-up as incomplete.
    TRY(run_uv(install, progress));

    if (read_server_meta(env))
        return {};
    ServerMeta meta;
    meta.port = pick_free_port();
    meta.token = random_hex(16);
    // The token admits anyone to the server: only the user may read it.
    return write_file_durably(folder / "server.json", server_meta_json(meta), FileAccess::OwnerOnly);
}

Result<UvRun> uv_run_for(Application const& app, std::string task) {
    UvRun run;
    run.program = TRY(find_uv_program());
    run.task = std::move(task);
    run.environment = apply_mirror_env(*env_state(app));
    return run;
}

ProgressSink setup_progress_events(Application const& app) {
    // Holds the application by reference, so the sink must not outlive it.
    return [&app](SetupProgress const& progress) {
        Json payload = Json::object();
        payload["task"] = progress.task;
        payload["line"] = progress.line;
        app.emit("setup-progress", payload);
    };
}

Result<void> setup_managed_jupyter(Application const& app) {
    UvRun const uv = TRY(uv_run_for(app, "jupyter"));
    return setup_jupyter_env(*env_state(app), uv, setup_progress_events(app));
}

} // namespace tamsu
