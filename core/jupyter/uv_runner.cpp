/*
 * Runs uv as a child process and builds Python environments with it. Output flows from the child's
 * pipes through progress_lines() into both the progress sink and an OutputTail, whose last lines
 * explain a failure. create_uv_venv() calls run_uv() once with a Python from the machine and, if
 * that fails, again with a managed one.
 */
#include "core/jupyter/uv_runner.h"

#include "core/support/error.h"
#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace tamsu {

namespace {

std::string stall_text(UvRun const& run) {
    return run.label + " stalled \u2014 no output for 10 minutes. Check your network/proxy (needs "
                       "github.com and pypi.org), and consider excluding the app data folder from "
                       "real-time antivirus scanning, then retry.";
}

} // namespace

void OutputTail::push(std::string line) {
    // Making room before adding keeps at most capacity lines, so the thirteenth push drops the
    // first line.
    if (m_lines.size() == capacity)
        m_lines.pop_front();
    m_lines.push_back(std::move(line));
}

std::string OutputTail::text() const {
    if (m_lines.empty())
        return "(no output)";
    std::string joined;
    for (std::string const& line : m_lines) {
        if (!joined.empty())
            joined += '\n';
        joined += line;
    }
    return joined;
}

std::vector<std::string> progress_lines(std::string_view chunk) {
    std::string const text = decode_utf8_lossy(chunk);
    std::vector<std::string> lines;
    std::string_view rest = text;
    while (true) {
        // A CR LF pair is cut twice, and the empty piece between the two is dropped: "a", CR, LF,
        // "b" gives "a" and "b". With no break left, end is npos and the piece is all that
        // remains.
        auto const end = rest.find_first_of("\r\n");
        std::string_view const piece = trim_white_space(rest.substr(0, end));
        if (!piece.empty())
            lines.emplace_back(piece);
        if (end == std::string_view::npos)
            break;
        rest = rest.substr(end + 1);
    }
    return lines;
}

// Blocks until uv has ended or been killed. An empty progress sink is allowed; the tail is kept
// either way.
Result<void> run_uv(UvRun const& run, ProgressSink const& progress) {
    platform::ProcessOptions options;
    options.program = run.program;
    options.arguments = run.arguments;
    options.environment = platform::Environment::current();
    // Applied after the inherited environment, so a name in both takes the run's value.
    for (auto const& [name, value] : run.environment)
        options.environment->set(name, value);
    options.stdout_mode = platform::Stdio::Pipe;
    options.stderr_mode = platform::Stdio::Pipe;
    auto spawned = platform::spawn_process(options);
    if (!spawned)
        return Error(run.label + " failed to run: " + spawned.error().text());
    platform::ChildProcess child = std::move(*spawned);

    OutputTail tail;
    auto const take = [&](std::string_view chunk) {
        for (std::string& line : progress_lines(chunk)) {
            // The tail takes its copy before the line is moved into the progress report.
            tail.push(line);
            if (progress)
                progress(SetupProgress{run.task, std::move(line)});
        }
    };
    auto const read_failed = [&](int error) {
        tail.push("reading uv's output failed: " + os_error_text(error));
    };
    platform::OutputEnd const outcome =
        platform::read_output_until_closed(child, run.stall_limit, take, read_failed);
    if (outcome == platform::OutputEnd::Stalled) {
        // Killed before the wait, which would otherwise block on a child that is still running.
        child.kill_group();
        (void)child.wait();
        return Error(stall_text(run));
    }
    if (outcome == platform::OutputEnd::Failed) {
        // errno is read before kill_group(), which could overwrite it. There is no return here:
        // the wait below still collects the child's status, and the read error sits in the tail
        // for the failure text.
        read_failed(errno);
        child.kill_group();
    }
    // The pipes closed: uv is ending. A child that closed them and goes on is given the rest of
    // the stall limit before it counts as stalled.
    auto const status = child.wait_for(run.stall_limit);
    if (!status) {
        child.kill_group();
        (void)child.wait();
        return Error(stall_text(run));
    }
    if (status->code == 0)
        return {};
    return Error(run.label + " failed: " + tail.text());
}

// A uv beside the application wins over an installed one, so the PATH is searched only when there
// is none.
Result<std::filesystem::path> find_uv_program() {
    if (auto sidecar = platform::find_sibling_exe("uv"))
        return *sidecar;
    if (auto installed = platform::find_program_for_child("uv", platform::augmented_path_var()))
        return *installed;
    return Error("uv sidecar not found: uv is neither beside the application nor on the PATH");
}

// --allow-existing lets uv build in a folder that is already there, as it is on the second attempt
// of create_uv_venv().
std::vector<std::string> uv_venv_args(std::filesystem::path const& folder, PythonChoice choice) {
    std::vector<std::string> arguments{"venv", platform_string_to_text(folder), "--python", "3.12",
                                       "--allow-existing"};
    if (choice == PythonChoice::Managed)
        arguments.emplace_back("--managed-python");
    return arguments;
}

// Any failure of the first run, a stall included, leads to the second, so the call can take two
// full runs. The folder must hold nothing worth keeping, since its contents are deleted in
// between.
Result<void> create_uv_venv(UvRun const& base, std::filesystem::path const& folder,
                            ProgressSink const& progress) {
    UvRun run = base;
    run.label = "uv venv";
    run.arguments = uv_venv_args(folder, PythonChoice::FoundOnMachine);
    auto first = run_uv(run, progress);
    if (first)
        return {};
    if (progress)
        progress({base.task, "System Python unusable \u2014 downloading an isolated managed Python\u2026"});
    std::error_code ignored;
    // A failed removal is not fatal: create_folders() reports a folder that can't be made, and uv
    // accepts leftovers.
    std::filesystem::remove_all(folder, ignored);
    TRY(create_folders(folder));
    run.label = "uv venv (managed Python)";
    run.arguments = uv_venv_args(folder, PythonChoice::Managed);
    auto second = run_uv(run, progress);
    if (second)
        return {};
    // Both errors are given, as the second alone would hide why the machine's Python was refused.
    return Error("system Python failed (" + first.error().text() +
                 "); managed-Python fallback also failed: " + second.error().text());
}

} // namespace tamsu
