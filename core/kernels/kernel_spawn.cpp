/*
 * Starts the interpreter process behind a notebook kernel and wraps its pipes in a Kernel.
 * spawn_kernel chooses the language, and each branch then puts its bridge script on disk, finds a
 * program that runs, builds the child's environment and hands these to start_interpreter, which
 * does the spawning. A step that fails returns early through TRY, so no process is started before
 * the files it reads are in place. The R branch also makes a cell file named from the key, whose
 * path goes both to the bridge as an argument and into the KernelIo.
 */
#include "core/kernels/kernel_spawn.h"

#include "core/environment/runtime_paths.h"
#include "core/kernels/bridge_scripts.h"
#include "core/kernels/python_resolution.h"
#include "core/kernels/r_start_files.h"
#include "core/support/ascii_text.h"
#include "core/support/files.h"
#include "core/support/hashing.h"
#include "tamsu/platform/known_folders.h"
#include "tamsu/platform/program_lookup.h"

namespace tamsu {

namespace {

// Keeps the plain C conventions and changes the character set to UTF-8.
constexpr char const* utf8_locale = "C.UTF-8";

// The folder of an interpreter given by path comes first on its PATH, so that the programs of its
// environment (pip, conda's tools) are the ones its cells find.
std::string python_kernel_path_var(std::string const& interpreter) {
    std::string const augmented = platform::augmented_path_var();
    auto const folder = std::filesystem::path(interpreter).parent_path();
    // A bare command such as "python3" has no parent folder, so it gets the augmented PATH
    // unchanged.
    if (folder.empty() || !is_folder(folder))
        return augmented;
    // "/opt/conda/bin/python" with a PATH of "/usr/bin" gives "/opt/conda/bin:/usr/bin". With an
    // empty PATH the folder stands alone, since a trailing colon would add an empty entry, which a
    // lookup takes as the current folder.
    return augmented.empty() ? folder.string() : folder.string() + ":" + augmented;
}

// The bare name comes first, so an R on the PATH wins over those at the two fixed places.
std::vector<std::string> r_front_end_candidates() {
    return {"Rscript", "/usr/local/bin/Rscript", "/usr/bin/Rscript"};
}

Result<std::shared_ptr<Kernel>> start_interpreter(KernelLanguage language, std::string const& program,
                                                  std::vector<std::string> arguments,
                                                  platform::Environment environment,
                                                  std::filesystem::path const& working_dir,
                                                  std::optional<std::filesystem::path> cell_file) {
    // Read before the environment is moved into the options below. The program is looked up on the
    // PATH the child will have, not on this process's own, and goes on as given when the lookup
    // finds nothing.
    auto const path_value = environment.get("PATH").value_or("");
    platform::ProcessOptions options;
    options.program = platform::find_program_for_child(program, path_value).value_or(program);
    options.arguments = std::move(arguments);
    options.environment = std::move(environment);
    options.working_dir = working_dir;
    options.stdin_mode = platform::Stdio::Pipe;
    options.stdout_mode = platform::Stdio::Pipe;
    // Requests and replies use the other two streams. A piped standard error that nobody reads
    // would block the interpreter once the pipe filled, so it is dropped.
    options.stderr_mode = platform::Stdio::Null;
    auto child = platform::spawn_process(options);
    if (!child) {
        return child.error().with_prefix("failed to start " + std::string(kernel_language_name(language)) +
                                         " kernel: ");
    }
    // The reply's reader checks its text itself: a second look at every byte of a long value costs
    // about as much as the interpreter's own work on it.
    KernelIo io{std::move(child->stdin_pipe()),
                BoundedLineReader(std::move(child->stdout_pipe()), 64 * 1024, kernel_reply_line_limit,
                                  NonUtf8Line::Unchecked),
                0, std::move(cell_file)};
    // The pipes have already been moved out of the child into `io`, so the Kernel takes the
    // process and its streams as two parts.
    return std::make_shared<Kernel>(std::move(*child), std::move(io));
}

Result<std::shared_ptr<Kernel>> spawn_python_kernel(AppEnv const& env,
                                                    std::filesystem::path const& working_dir) {
    // The script must lie on disk before the interpreter starts, since its path is the
    // interpreter's only argument.
    auto const script = TRY(write_bridge_script(env, "kernel_bridge.py", python_bridge_script()));
    std::string const interpreter = TRY(resolve_python(env)).interpreter;
    auto environment = platform::Environment::current();
    environment.set("PATH", python_kernel_path_var(interpreter));
    // UTF-8 mode also covers files that cells open without naming an encoding; the next variable
    // fixes the encoding of the standard streams that the bridge talks over, whatever the user's
    // locale says.
    environment.set("PYTHONUTF8", "1");
    environment.set("PYTHONIOENCODING", "utf-8");
    return start_interpreter(KernelLanguage::Python, interpreter, {script.string()}, std::move(environment),
                             working_dir, std::nullopt);
}

Result<std::shared_ptr<Kernel>> spawn_r_kernel(AppEnv const& env, std::filesystem::path const& working_dir,
                                               std::string_view key) {
    auto const script = TRY(write_bridge_script(env, "kernel_bridge.R", r_bridge_script()));
    auto const candidates = r_front_end_candidates();
    std::string const program = TRY(find_r_front_end(candidates));
    // Kernels with different keys get different files, while a restart under the same key uses the
    // same one again.
    auto const cell_file = TRY(kernel_dir(env)) / r_cell_file_name(key);
    // Emptied before the process starts, so the bridge finds the file there and without a cell
    // left by an earlier kernel of the same key.
    TRY(write_file_in_place(cell_file, ""));
    // This is the same PATH that find_r_front_end tried the candidates with, so a bare "Rscript"
    // means the same program here.
    auto environment = r_kernel_environment(platform::Environment::current(), platform::augmented_path_var());
    // The working folder is the one that counts, because R starts in it and would read its start
    // files from there.
    if (!folder_start_files_trusted(env, working_dir))
        environment = r_start_files_from_home(std::move(environment), platform::home_dir());
    return start_interpreter(KernelLanguage::R, program, {script.string(), cell_file.string()},
                             std::move(environment), working_dir, cell_file);
}

} // namespace

// The folder is made on each call, so a caller can write into the returned path at once, even
// after the runtime folder was removed.
Result<std::filesystem::path> kernel_dir(AppEnv const& env) {
    auto folder = TRY(ensure_runtime_dir(env)) / "kernel";
    TRY(create_folders(folder));
    return folder;
}

Result<std::filesystem::path> write_bridge_script(AppEnv const& env, std::string_view name,
                                                  std::string_view text) {
    auto path = TRY(kernel_dir(env)) / name;
    // A kernel starting meanwhile reads the script whole, the old or the new: a rewrite in place
    // could show it half a script.
    if (auto const current = read_file(path, text.size()); current && *current == text)
        return path;
    TRY(write_file_durably(path, text));
    return path;
}

// The id stands in for the key, so a key with slashes or other characters unfit for a file name
// still gives one plain name, the same at each start.
std::string r_cell_file_name(std::string_view key) {
    return "r_cell_" + stable_text_id(key) + ".R";
}

Result<std::string> find_r_front_end(std::span<std::string const> candidates) {
    for (std::string const& candidate : candidates) {
        // Nothing in python_runs is particular to Python: it looks the program up, runs it with
        // "--version" and wants exit code 0, which suits Rscript as well.
        if (python_runs(candidate))
            return candidate;
    }
    return Error("no R found \u2014 install R (r-project.org) to run R notebooks");
}

// LC_ALL=C with LANG=en_US.UTF-8 gives false, because LC_ALL decides before LANG is looked at. An
// empty LC_ALL is passed over, and the same LANG then gives true.
bool has_utf8_locale(platform::Environment const& environment) {
    // The first of these that is set and not empty decides, as in the C library.
    for (char const* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        auto const value = environment.get(name);
        if (!value || value->empty())
            continue;
        // Both spellings occur in any letter case, as in "en_US.UTF-8" and "en_US.utf8".
        std::string const lower = to_ascii_lower(*value);
        return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
    }
    // With none of the three set, the C locale applies, which is not taken as UTF-8.
    return false;
}

platform::Environment r_kernel_environment(platform::Environment environment, std::string const& path_value) {
    environment.set("PATH", path_value);
    if (!has_utf8_locale(environment)) {
        environment.set("LANG", utf8_locale);
        // These override LANG when set.
        for (char const* name : {"LC_ALL", "LC_CTYPE"}) {
            // A variable that is unset or empty does not override LANG and is left alone. LC_ALL=C
            // with LC_CTYPE unset ends as LANG and LC_ALL both "C.UTF-8", and LC_CTYPE stays
            // unset.
            if (auto const value = environment.get(name); value && !value->empty())
                environment.set(name, utf8_locale);
        }
    }
    return environment;
}

Result<std::shared_ptr<Kernel>> spawn_kernel(AppEnv const& env, KernelLanguage language,
                                             std::filesystem::path const& working_dir, std::string_view key) {
    // The key matters to R alone, for the name of its cell file; a Python kernel is started
    // without it.
    if (language == KernelLanguage::R)
        return spawn_r_kernel(env, working_dir, key);
    return spawn_python_kernel(env, working_dir);
}

} // namespace tamsu
