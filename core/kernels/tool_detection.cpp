/*
 * Finds out which developer tools answer to "--version" and reports them as a JSON array.
 * detect_tools probes the PATH for each tool, and for those that can have a managed copy passes
 * the result through prefer_managed_copy, which looks at that copy only when the PATH had none.
 * The probes run one after another, so tools that are slow to answer add up.
 */
#include "core/kernels/tool_detection.h"

#include "core/jupyter/jupyter_env.h"
#include "core/kernels/python_resolution.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"

#include <chrono>

namespace tamsu {

namespace {

// A tool that has not told its version by then is taken as not answering.
constexpr std::chrono::seconds probe_time_limit{30};

// Sets the arguments itself, so callers fill in only the program and, where needed, the
// environment. None means there was no result at all; a run that exited with a failure still comes
// back, and its status is the caller's to check.
std::optional<platform::CapturedOutput> run_version(platform::ProcessOptions options) {
    options.arguments = {"--version"};
    auto ran = platform::run_captured(std::move(options), probe_time_limit);
    if (!ran)
        return std::nullopt;
    return std::move(*ran);
}

} // namespace

Json tool_info_json(ToolInfo const& tool) {
    Json value = Json::object();
    value["name"] = tool.name;
    value["found"] = tool.found;
    // The key is present even without a version, so a reader can tell "found, version unknown" by
    // its null.
    value["version"] = tool.version ? Json(*tool.version) : Json(nullptr);
    value["managed"] = tool.managed;
    return value;
}

std::optional<std::string> first_version_line(std::string_view stdout_text, std::string_view stderr_text) {
    // Some programs, Python 2 among them, print their version to standard error. The choice goes
    // by whether standard output is empty, not blank: a lone newline there gives none, even when
    // standard error holds text.
    std::string const text = decode_utf8_lossy(stdout_text.empty() ? stderr_text : stdout_text);
    // Without a newline, find gives npos and the whole text is the line. The line is a view into
    // `text`, so it is copied on return.
    std::string_view line = std::string_view(text).substr(0, text.find('\n'));
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    line = trim_white_space(line);
    if (line.empty())
        return std::nullopt;
    return std::string(line);
}

ToolInfo probe_tool(std::string name, std::string_view command) {
    ToolInfo tool{std::move(name), false, std::nullopt, false};
    std::string const path_value = platform::augmented_path_var();
    auto const program = platform::find_program_for_child(command, path_value);
    if (!program)
        return tool;
    platform::ProcessOptions options;
    options.program = *program;
    options.environment = platform::Environment::current();
    options.environment->set("PATH", path_value);
    auto const output = run_version(std::move(options));
    // A program that starts but exits with a failure counts as not found, just like one that is
    // missing.
    if (!output || !output->status.success())
        return tool;
    tool.found = true;
    // A tool that exits with 0 but prints nothing is found and has no version.
    tool.version = first_version_line(output->stdout_text, output->stderr_text);
    return tool;
}

ToolInfo prefer_managed_copy(ToolInfo path_entry, std::optional<std::filesystem::path> const& managed) {
    if (path_entry.found || !managed)
        return path_entry;
    std::error_code error;
    // A dangling link passes this test too, since the link itself is looked at and not its target.
    if (!std::filesystem::exists(std::filesystem::symlink_status(*managed, error)))
        return path_entry;
    platform::ProcessOptions options;
    options.program = *managed;
    auto const output = run_version(std::move(options));
    // Marked found before the outcome of the run is looked at: the run only adds the version.
    ToolInfo tool{std::move(path_entry.name), true, std::nullopt, true};
    if (output && output->status.success())
        tool.version = first_version_line(output->stdout_text, output->stderr_text);
    return tool;
}

Json detect_tools(AppEnv const& env) {
    // The second command is tried only when the first is not found, and both report under the same
    // name: a machine with just "python" still shows "Python". When neither is found, the result
    // of the second probe says so.
    auto first_found = [](std::string const& name, std::string_view first, std::string_view second) {
        ToolInfo tool = probe_tool(name, first);
        return tool.found ? tool : probe_tool(name, second);
    };
    Json report = Json::array();
    report.push_back(tool_info_json(
        prefer_managed_copy(first_found("Python", "python3", "python"), find_jupyter_env_python(env))));
    report.push_back(tool_info_json(probe_tool("R", "Rscript")));
    report.push_back(tool_info_json(probe_tool("Node.js", "node")));
    report.push_back(
        tool_info_json(prefer_managed_copy(probe_tool("uv", "uv"), platform::find_sibling_exe("uv"))));
    // The managed path is handed over whether or not anything was installed there;
    // prefer_managed_copy checks that.
    report.push_back(tool_info_json(prefer_managed_copy(first_found("Jupyter", "jupyter-lab", "jupyter"),
                                                        jupyter_env_tool(env, "jupyter-lab"))));
    report.push_back(tool_info_json(probe_tool("Git", "git")));
    return report;
}

} // namespace tamsu
