/*
 * Runs a Python script on one file as a child process and returns what it prints. The path is
 * resolved inside its root scope and checked first, then the interpreter and the script are found,
 * so a failure in these steps is reported before the probe starts. The exit status then decides
 * whether standard output becomes the report or standard error the message.
 */
#include "core/kernels/large_file_probe.h"

#include "core/environment/runtime_paths.h"
#include "core/kernels/python_resolution.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "core/workspace/root_scope.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"

#include <sys/stat.h>

namespace tamsu {

namespace {

// stat follows symbolic links, so a link to a regular file passes, while a folder, a device or a
// dangling link does not.
bool names_regular_file(std::filesystem::path const& path) {
    struct stat facts {};
    return ::stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
}

} // namespace

Result<std::string> run_large_file_probe(AppEnv const& env, std::string_view path,
                                         std::optional<std::string> const& root,
                                         std::chrono::milliseconds time_limit) {
    auto const folder = TRY(resolve_root_scope(env, root));
    auto const target = TRY(resolve_in_root(folder, path));
    if (!names_regular_file(target))
        return Error("no such file");
    auto const interpreter = TRY(resolve_python(env)).interpreter;
    auto const script = resource_path_if_exists(env, "skills-core/large-file/large_file_probe.py");
    if (!script || !names_regular_file(*script))
        return Error("large-file probe not found");

    platform::ProcessOptions options;
    options.program = interpreter;
    options.arguments = {script->string(), target.string()};
    options.environment = platform::Environment::current();
    // The interpreter may be a bare command name; this is the PATH on which resolve_python found
    // it to run.
    options.environment->set("PATH", platform::augmented_path_var());
    auto const ran = platform::run_captured(options, time_limit);
    if (!ran)
        return ran.error().with_prefix("probe failed to run: ");
    // The script did run but exited with a failure, so its own words on standard error explain
    // why.
    if (!ran->status.success())
        return Error("probe error: " + decode_utf8_lossy(ran->stderr_text));
    return std::string(trim_white_space(decode_utf8_lossy(ran->stdout_text)));
}

} // namespace tamsu
