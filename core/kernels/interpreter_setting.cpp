/*
 * Checks a Python path before saving it and stops kernels last, so a refused path leaves the
 * stored choice and the running kernels as they were.
 */
#include "core/kernels/interpreter_setting.h"

#include "core/kernels/python_resolution.h"
#include "core/support/unicode_text.h"

namespace tamsu {

Result<void> store_python_path(AppEnv const& env, KernelState& kernels,
                               std::optional<std::string> const& path) {
    auto const file = python_path_file(env);
    std::string const trimmed = path ? std::string(trim_white_space(*path)) : std::string();
    if (trimmed.empty()) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    } else {
        // A bare name such as "python3" is refused here, before anything is run.
        if (!std::filesystem::path(trimmed).is_absolute())
            return Error("enter an absolute path to a Python executable");
        if (!python_runs(trimmed))
            return Error(trimmed + " did not run `--version` successfully \u2014 check the path");
        TRY(write_configured_python(env, trimmed));
    }
    // Keys such as "python:@workspace" match; R kernels, under "r:", keep running.
    stop_kernels_with_prefix(kernels, "python:");
    return {};
}

} // namespace tamsu
