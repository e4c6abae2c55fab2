#pragma once

#include "core/environment/app_env.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// Which Python interpreter the features that run Python start: the one set in Settings, else the
// one of the managed JupyterLab environment, else the first of the usual places that runs.

enum class PythonSource { Manual, JupyterEnv, System };

std::string_view python_source_name(PythonSource source);

struct ResolvedPython {
    // A path, or a bare command name looked up on the PATH its starter gives the child.
    std::string interpreter;
    PythonSource source = PythonSource::System;
};

// runtime/python-path.txt, where the interpreter set in Settings is kept.
std::filesystem::path python_path_file(AppEnv const& env);

// The trimmed content of the setting; none when it is missing, unreadable or blank.
std::optional<std::string> read_configured_python(AppEnv const& env);

// Replaces the setting with `interpreter` as a whole, never leaving it torn or empty: a torn
// setting would quietly select another Python. The runtime folder is made when missing.
Result<void> write_configured_python(AppEnv const& env, std::string_view interpreter);

// Whether the program starts and exits with 0 when asked for its version. A program that has not
// answered after 30 s is ended and counts as failed.
bool python_runs(std::string const& program);

// The managed environment's interpreter, when something lies at its path.
std::optional<std::filesystem::path> find_jupyter_env_python(AppEnv const& env);

// Where Python is commonly installed here.
struct SystemPythonPlaces {
    std::optional<std::filesystem::path> home;
    std::vector<std::filesystem::path> shared_conda_roots;
    // Folders searched for versioned interpreters named python3.N.
    std::vector<std::filesystem::path> versioned_folders;
};

SystemPythonPlaces default_system_python_places();

// The system candidates in the order they are tried: the commands python3 and python, the conda
// installations in the home folder and the shared ones, then each versioned folder's entries that
// begin with "python3.", from the last to the first in byte order of their names (so python3.9
// comes before python3.13, and python3.12 before python3.11).
std::vector<std::string> system_python_candidates(SystemPythonPlaces const& places);

// The interpreter to start, or why there is none. A setting that does not run is an error even
// when another interpreter would.
Result<ResolvedPython> resolve_python(AppEnv const& env);
Result<ResolvedPython> resolve_python(AppEnv const& env, SystemPythonPlaces const& places);

// What the Settings screen shows: the setting, and what the resolution gives at this moment.
Json python_interpreter_status(AppEnv const& env);
Json python_interpreter_status(AppEnv const& env, SystemPythonPlaces const& places);

} // namespace tamsu
