/*
 * Chooses a Python interpreter by going through the sources in a fixed order and running
 * candidates with "--version" until one succeeds. Nothing is kept between calls: the setting is
 * read from its file and the programs are started anew each time, so two calls can give different
 * answers. The overloads without places fill them in from default_system_python_places and pass on
 * to the others. The status report goes through the same resolution and turns its result or its
 * error into JSON.
 */
#include "core/kernels/python_resolution.h"

#include "core/environment/runtime_paths.h"
#include "core/jupyter/jupyter_env.h"
#include "core/support/files.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace tamsu {

namespace {

// Counts for each program on its own: three candidates in a row that hang hold up a resolution for
// 90 seconds.
constexpr std::chrono::seconds probe_time_limit(30);

// Entries of `folder` whose names begin with `prefix`, last name first by byte order.
std::vector<std::string> versioned_entries(std::filesystem::path const& folder, std::string_view prefix) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    // A folder that is missing or cannot be read has no candidates to offer, which is not an
    // error. A failure later, while stepping through it, keeps the names read so far.
    if (error)
        return {};
    // Stepping with increment(error) instead of ++ keeps a failing read of the folder from
    // throwing.
    for (auto it = std::filesystem::begin(entries); it != std::filesystem::end(entries);
         it.increment(error)) {
        if (error)
            break;
        std::string name = it->path().filename().string();
        if (name.starts_with(prefix))
            names.push_back(std::move(name));
    }
    // A directory is listed in no set order; the sort makes the order of the candidates the same
    // on each call.
    std::sort(names.begin(), names.end());
    std::vector<std::string> candidates;
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        candidates.push_back((folder / *name).string());
    return candidates;
}

} // namespace

std::string_view python_source_name(PythonSource source) {
    switch (source) {
    case PythonSource::Manual:
        return "manual";
    case PythonSource::JupyterEnv:
        return "jupyter-env";
    case PythonSource::System:
        return "system";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new source is added without a name.
    return "system";
}

std::filesystem::path python_path_file(AppEnv const& env) {
    return runtime_dir(env) / "python-path.txt";
}

std::optional<std::string> read_configured_python(AppEnv const& env) {
    auto const text = read_file(python_path_file(env));
    // Text that is not UTF-8 counts as no setting, so resolution goes on to the other sources
    // instead of failing.
    if (!text || !is_valid_utf8(*text))
        return std::nullopt;
    std::string_view const trimmed = trim_white_space(*text);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

// The text is stored as given and trimmed only when read. Writing an empty or blank text therefore
// clears the setting, as read_configured_python then gives none.
Result<void> write_configured_python(AppEnv const& env, std::string_view interpreter) {
    TRY(ensure_runtime_dir(env));
    return write_file_durably(python_path_file(env), interpreter);
}

// The lookup and the child use the same PATH, so a script that finds its real interpreter through
// PATH behaves here as it will for a starter that passes this PATH on.
bool python_runs(std::string const& program) {
    std::string const path_value = platform::augmented_path_var();
    auto const found = platform::find_program_for_child(program, path_value);
    if (!found)
        return false;
    platform::ProcessOptions options;
    options.program = *found;
    options.arguments = {"--version"};
    options.environment = platform::Environment::current();
    options.environment->set("PATH", path_value);
    auto child = platform::spawn_process(options);
    if (!child)
        return false;
    auto const status = child->wait_for(probe_time_limit);
    // A wait that gives no status and an exit code other than 0 both count as not running.
    return status && status->success();
}

std::optional<std::filesystem::path> find_jupyter_env_python(AppEnv const& env) {
    auto path = jupyter_env_tool(env, "python");
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link still counts as something lying
    // there. Whether it can be started is for the caller to find out, as resolve_python does with
    // python_runs.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        return std::nullopt;
    return path;
}

SystemPythonPlaces default_system_python_places() {
    SystemPythonPlaces places;
    // A HOME that is unset, empty or not UTF-8 leaves `home` without a value, which drops the
    // candidates in the home folder.
    if (char const* home = std::getenv("HOME"); home && *home && is_valid_utf8(home))
        places.home = std::filesystem::path(home);
    places.shared_conda_roots = {"/opt/conda"};
    places.versioned_folders = {"/usr/local/bin", "/usr/bin"};
    return places;
}

// The commands and conda paths are listed without checking that they exist; python_runs weeds them
// out later. A home of "/home/me" gives "/home/me/anaconda3/bin/python" and then the same under
// miniconda3.
std::vector<std::string> system_python_candidates(SystemPythonPlaces const& places) {
    std::vector<std::string> candidates = {"python3", "python"};
    if (places.home) {
        for (char const* root : {"anaconda3", "miniconda3"})
            candidates.push_back((*places.home / root / "bin" / "python").string());
    }
    for (auto const& root : places.shared_conda_roots)
        candidates.push_back((root / "bin" / "python").string());
    for (auto const& folder : places.versioned_folders) {
        // The dot keeps plain "python3" out, which is already tried first as a command.
        auto entries = versioned_entries(folder, "python3.");
        candidates.insert(candidates.end(), entries.begin(), entries.end());
    }
    return candidates;
}

Result<ResolvedPython> resolve_python(AppEnv const& env) {
    return resolve_python(env, default_system_python_places());
}

Result<ResolvedPython> resolve_python(AppEnv const& env, SystemPythonPlaces const& places) {
    if (auto configured = read_configured_python(env)) {
        if (python_runs(*configured))
            return ResolvedPython{std::move(*configured), PythonSource::Manual};
        return Error("the configured Python (" + *configured +
                     ") failed to run \u2014 fix or clear the interpreter path in Settings");
    }
    // Unlike a setting, a managed interpreter that does not run is passed over in silence and the
    // system places get their turn.
    if (auto managed = find_jupyter_env_python(env); managed && python_runs(managed->string()))
        return ResolvedPython{managed->string(), PythonSource::JupyterEnv};
    // Stops at the first that runs, so the later candidates are not started.
    for (std::string& candidate : system_python_candidates(places)) {
        if (python_runs(candidate))
            return ResolvedPython{std::move(candidate), PythonSource::System};
    }
    return Error("no Python found \u2014 install Python 3, set an interpreter path in Settings, or set up "
                 "Jupyter in Settings (its environment includes one)");
}

Json python_interpreter_status(AppEnv const& env) {
    return python_interpreter_status(env, default_system_python_places());
}

Json python_interpreter_status(AppEnv const& env, SystemPythonPlaces const& places) {
    // Read apart from the resolution, so the setting is shown even when it does not run:
    // `configured` then holds its path, `resolved` and `source` are null, and `error` holds the
    // reason.
    auto const configured = read_configured_python(env);
    auto const resolved = resolve_python(env, places);
    Json status = Json::object();
    status["configured"] = configured ? Json(*configured) : Json(nullptr);
    status["resolved"] = resolved ? Json(resolved->interpreter) : Json(nullptr);
    status["source"] = resolved ? Json(python_source_name(resolved->source)) : Json(nullptr);
    status["error"] = resolved ? Json(nullptr) : Json(resolved.error().text());
    return status;
}

} // namespace tamsu
