#pragma once

#include "core/environment/app_env.h"
#include "core/provenance/provenance_record.h"
#include "core/support/result.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tamsu {

// What produced a result: the Python interpreter's version and installed packages (kept as a
// lockfile in .veyra/env), the platform, the application version and the hardware.

// How long one child of the capture (a version probe, pip freeze, nvidia-smi) may run before it
// is killed and counts as absent, so a hung interpreter never holds the provenance lock for good.
constexpr std::chrono::milliseconds capture_child_limit{60'000};

// Never fails: what cannot be found out is left absent. `command` is a run's command line, whose
// interpreter (named by a path) takes the place of `interpreter`.
EnvInfo capture_environment(std::filesystem::path const& workspace, std::string app,
                            std::optional<std::string> const& command,
                            std::optional<std::string> const& interpreter,
                            std::chrono::milliseconds child_limit = capture_child_limit);

// The interpreter that a command line names by a path: the path when it exists, Refused when the
// first such segment names a file that does not exist, NotNamed when no segment names one.
enum class NoInterpreter { NotNamed, Refused };
std::variant<std::string, NoInterpreter> interpreter_from_command(std::filesystem::path const& workspace,
                                                                  std::string_view command);

// Whether a program's file name (".exe" dropped) is a Python interpreter's: python, python3 or
// python3.N, each optionally followed by "w".
bool is_python_interpreter_name(std::string_view name);

// Stores a package list as .veyra/env/<id>.txt and answers the id. An existing lockfile is kept
// when its text still matches its id, and rewritten otherwise.
Result<std::string> write_env_lockfile(std::filesystem::path const& workspace, std::string_view packages);

// The number of lines that are not blank.
std::uint32_t count_package_lines(std::string_view text);

// The hardware as found now (runs nvidia-smi), and the copy found once per process.
HardwareInfo detect_hardware();
HardwareInfo cached_hardware_info();

// "linux-x86_64" on this build.
std::string build_platform_name();

Result<std::string> read_workspace_lockfile(std::filesystem::path const& workspace, std::string_view id);
Result<std::string> read_env_lockfile_text(AppEnv const& env, std::string_view id);

} // namespace tamsu
