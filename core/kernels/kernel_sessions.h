#pragma once

#include "core/environment/app_env.h"
#include "core/json_rpc/json_lines.h"
#include "core/kernels/kernel_protocol.h"
#include "core/support/result.h"
#include "core/support/unique_fd.h"
#include "tamsu/platform/process.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// Notebook kernels: persistent interpreters, one per language and notebook (or per language for
// the workspace), that run cells one at a time and keep their variables between cells.

enum class KernelLanguage { Python, R };

std::string_view kernel_language_name(KernelLanguage language);

// "python", "python3" or "r" in any letter case, with white space around; empty means Python.
Result<KernelLanguage> parse_kernel_language(std::string_view text);

// Where a kernel runs and the key it is kept under: "{language}:{notebook's canonical path}", or
// "{language}:@workspace" in the active workspace when no notebook is named.
struct KernelTarget {
    std::filesystem::path working_dir;
    std::string key;
};

Result<KernelTarget> kernel_target(AppEnv const& env, KernelLanguage language,
                                   std::optional<std::string> const& notebook,
                                   std::optional<std::string> const& root);

// The pipes of a running kernel, used by one cell at a time.
struct KernelIo {
    UniqueFd stdin_pipe;
    BoundedLineReader stdout_reader;
    // The number of the last request sent.
    std::uint64_t request_counter = 0;
    // R kernels read each cell's source from this file.
    std::optional<std::filesystem::path> cell_file;
};

// One interpreter. Its process and its pipes have separate locks, so that a kernel can be killed
// while a cell waits for its reply: the wait then ends with the pipe.
struct Kernel {
    Kernel(platform::ChildProcess child, KernelIo pipes) : process(std::move(child)), io(std::move(pipes)) {}

    std::mutex process_lock;
    platform::ChildProcess process;
    std::mutex io_lock;
    KernelIo io;
};

// The running kernels by key. The lock is held while a kernel starts, never while waiting for a
// cell or killing a kernel.
struct KernelState {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<Kernel>> kernels;
};

// Sends one cell and reads its reply, its output capped; for R, text before the reply is output of
// the cell's programs and goes first. Failures: "kernel write failed: {}", "kernel read failed:
// {}", "kernel exited unexpectedly", "bad kernel response: {}".
Result<KernelReply> kernel_round_trip(KernelIo& io, std::string_view code);

// Runs one cell in the target's kernel, starting it when there is none. When the exchange fails
// the kernel is killed and, unless the table already holds another one under its key, forgotten.
Result<KernelReply> execute_in_kernel(KernelState& state, AppEnv const& env, KernelLanguage language,
                                      KernelTarget const& target, std::string_view code);

// The whole of a cell's road: the language ("python" when none), the target, the kernel.
Result<KernelReply> run_notebook_cell(AppEnv const& env, KernelState& state, std::string_view code,
                                      std::optional<std::string> const& language,
                                      std::optional<std::string> const& notebook,
                                      std::optional<std::string> const& root);

// Ends the kernel's interpreter, with whatever it started, and waits for it.
void kill_kernel(Kernel& kernel);

void stop_kernels_with_prefix(KernelState& state, std::string_view prefix);
void stop_all_kernels(KernelState& state);
// At exit.
void shutdown_kernels(KernelState& state);

// With a notebook: that notebook's kernel of the language (Python when none); fails when the
// language or the notebook is not valid. Otherwise every kernel of a valid language, or every
// kernel at all.
Result<void> reset_kernels(AppEnv const& env, KernelState& state, std::optional<std::string> const& language,
                           std::optional<std::string> const& notebook,
                           std::optional<std::string> const& root);

// The interpreter's process id of every kernel, by key.
std::map<std::string, std::uint32_t> kernel_process_ids(KernelState& state);

} // namespace tamsu
