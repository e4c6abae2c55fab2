#include "core/kernels/python_resolution.h"

#include "core/environment/runtime_paths.h"
#include "core/support/files.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"

namespace tamsu {

std::optional<std::string> read_configured_python(AppEnv const& env) {
    auto const text = read_file(runtime_dir(env) / "python-path.txt");
    if (!text || !is_valid_utf8(*text))
        return std::nullopt;
    std::string_view const trimmed = trim_white_space(*text);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

bool python_runs(std::string const& program) {
    platform::ProcessOptions options;
    options.program = program;
    options.arguments = {"--version"};
    options.environment = platform::Environment::current();
    options.environment->set("PATH", platform::augmented_path_var());
    auto const ran = platform::run_captured(options);
    return ran && ran->status.success();
}

Result<std::string> resolve_python(AppEnv const& env) {
    if (auto configured = read_configured_python(env)) {
        if (python_runs(*configured))
            return std::move(*configured);
        return Error("the configured Python (" + *configured +
                     ") failed to run \u2014 fix or clear the interpreter path in Settings");
    }
    for (char const* candidate : {"python3", "python"}) {
        if (python_runs(candidate))
            return std::string(candidate);
    }
    return Error("no Python found \u2014 install Python 3, set an interpreter path in Settings, or set up "
                 "Jupyter in Settings (its environment includes one)");
}

} // namespace tamsu
