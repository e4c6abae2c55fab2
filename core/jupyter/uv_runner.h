#pragma once

#include "core/support/result.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamsu {

// One line of a set-up's output for the page, with the set-up that produced it ("jupyter",
// "science", "browser").
struct SetupProgress {
    std::string task;
    std::string line;
};

using ProgressSink = std::function<void(SetupProgress const&)>;

// The last lines of a run's output, which every failure text ends with.
class OutputTail {
  public:
    static constexpr std::size_t capacity = 12;

    void push(std::string line);
    // The lines joined with "\n", or "(no output)" when there are none.
    std::string text() const;

  private:
    std::deque<std::string> m_lines;
};

// The pieces of a chunk of output that are lines: cut at every CR and LF, trimmed, the empty
// ones dropped. A line split across two chunks comes out as two pieces.
std::vector<std::string> progress_lines(std::string_view chunk);

// A uv run: the program, what it is for (`task`, in every progress line) and the step's name
// (`label`, at the head of every error text).
struct UvRun {
    std::filesystem::path program;
    std::string task;
    std::string label;
    std::vector<std::string> arguments;
    // Set on the child's environment after what it inherits.
    std::vector<std::pair<std::string, std::string>> environment;
    // A run silent for this long is killed: uv waiting on a network that never answers.
    std::chrono::milliseconds stall_limit = std::chrono::minutes(10);
};

// Runs uv, handing each output line to `progress` as it comes; fails with an error text that
// ends with the run's last lines.
Result<void> run_uv(UvRun const& run, ProgressSink const& progress);

// uv beside the application, else the user's own on the PATH.
Result<std::filesystem::path> find_uv_program();

// The arguments that make a Python 3.12 environment in `folder`, with a Python that uv
// downloads when `managed`.
enum class PythonChoice { FoundOnMachine, Managed };
std::vector<std::string> uv_venv_args(std::filesystem::path const& folder, PythonChoice choice);

// Makes the environment with a Python found on the machine, else, in a cleared folder, with one
// that uv downloads. `base` gives the program, task, environment and stall limit.
Result<void> create_uv_venv(UvRun const& base, std::filesystem::path const& folder,
                            ProgressSink const& progress);

} // namespace tamsu
