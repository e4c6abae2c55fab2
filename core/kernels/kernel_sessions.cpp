#include "core/kernels/kernel_sessions.h"

#include "core/kernels/kernel_spawn.h"
#include "core/support/ascii_text.h"
#include "core/support/files.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "core/workspace/locations.h"
#include "core/workspace/root_scope.h"
#include "tamsu/platform/pipe_reading.h"

#include <vector>

namespace tamsu {

namespace {

// How long a cell's reply is looked for before the thread waiting for it sleeps: the time a short
// cell takes, which waking the thread would add again. A long cell pays that much processor time
// once.
constexpr std::chrono::microseconds reply_looked_for{300};

// Where the kernel of the workspace, used when no notebook is named, is kept.
constexpr std::string_view workspace_place = "@workspace";

std::string key_for(KernelLanguage language, std::string_view place) {
    return std::string(kernel_language_name(language)) + ":" + std::string(place);
}

// Takes the kernels out of the table under its lock and kills them after letting it go, so that
// nothing waits for a dying interpreter while holding the table.
template <typename Matches> void stop_kernels_where(KernelState& state, Matches matches) {
    std::vector<std::shared_ptr<Kernel>> removed;
    {
        std::lock_guard const table(state.lock);
        for (auto entry = state.kernels.begin(); entry != state.kernels.end();) {
            if (matches(entry->first)) {
                removed.push_back(std::move(entry->second));
                entry = state.kernels.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    for (auto const& kernel : removed)
        kill_kernel(*kernel);
}

} // namespace

std::string_view kernel_language_name(KernelLanguage language) {
    return language == KernelLanguage::R ? "r" : "python";
}

Result<KernelLanguage> parse_kernel_language(std::string_view text) {
    std::string const name = to_ascii_lower(trim_white_space(text));
    if (name.empty() || name == "python" || name == "python3")
        return KernelLanguage::Python;
    if (name == "r")
        return KernelLanguage::R;
    return Error("unsupported kernel language: " + name);
}

Result<KernelTarget> kernel_target(AppEnv const& env, KernelLanguage language,
                                   std::optional<std::string> const& notebook,
                                   std::optional<std::string> const& root) {
    if (!notebook || is_blank(*notebook)) {
        auto workspace = TRY(active_workspace_dir(env));
        return KernelTarget{std::move(workspace), key_for(language, workspace_place)};
    }
    auto const folder = TRY(resolve_root_scope(env, root));
    auto const path = TRY(resolve_in_root(folder, *notebook));
    if (!path.has_parent_path() || path.parent_path() == path)
        return Error("notebook has no parent directory");
    return KernelTarget{path.parent_path(), key_for(language, path.string())};
}

Result<KernelReply> kernel_round_trip(KernelIo& io, std::string_view code) {
    std::uint64_t const number = ++io.request_counter;
    auto const written = [&]() -> Result<void> {
        if (!io.cell_file)
            return write_all(io.stdin_pipe.get(), python_request_line(number, code));
        TRY(write_file_in_place(*io.cell_file, code));
        return write_all(io.stdin_pipe.get(), std::to_string(number) + "\n");
    }();
    if (!written)
        return written.error().with_prefix("kernel write failed: ");

    (void)platform::readable_soon(io.stdout_reader.fd(), reply_looked_for);

    // Programs a cell starts in R print straight to the reply stream: keep their lines as output.
    std::string programs_output;
    for (;;) {
        auto line = io.stdout_reader.next();
        if (line.kind == StreamLine::Kind::End)
            return Error("kernel exited unexpectedly");
        if (line.kind == StreamLine::Kind::Fault)
            return Error("kernel read failed: " + line.text);
        // The reply's reader checks the reply; what R's programs print around it is checked here.
        if (io.cell_file && !is_valid_utf8(line.text))
            return Error("kernel read failed: stream did not contain valid UTF-8");
        std::string_view text = line.text;
        std::size_t const marker = io.cell_file ? text.find(r_reply_marker) : 0;
        if (marker == std::string_view::npos) {
            if (programs_output.size() <= kernel_output_limit)
                programs_output.append(text).append("\n");
            continue;
        }
        programs_output.append(text.substr(0, marker));
        text.remove_prefix(marker + (io.cell_file ? r_reply_marker.size() : 0));
        auto reply = TRY(parse_kernel_reply(text));
        reply.stdout_text =
            cap_kernel_output(programs_output.empty() ? std::move(reply.stdout_text)
                                                      : std::move(programs_output) + reply.stdout_text);
        return reply;
    }
}

namespace {

// One cell in a kernel taken from the table under `key`. When the exchange fails the kernel is
// killed and, unless the table already holds another one under its key, forgotten.
Result<KernelReply> exchange_with(KernelState& state, std::shared_ptr<Kernel> const& kernel,
                                  std::string const& key, std::string_view code) {
    std::lock_guard const io(kernel->io_lock);
    auto reply = kernel_round_trip(kernel->io, code);
    if (reply)
        return reply;
    kill_kernel(*kernel);
    {
        std::lock_guard const table(state.lock);
        // A reset may have removed this kernel already, and a newer one may hold the key now.
        if (auto const found = state.kernels.find(key);
            found != state.kernels.end() && found->second == kernel)
            state.kernels.erase(found);
    }
    return reply;
}

std::shared_ptr<Kernel> running_kernel(KernelState& state, std::string const& key) {
    std::lock_guard const table(state.lock);
    auto const found = state.kernels.find(key);
    return found == state.kernels.end() ? nullptr : found->second;
}

} // namespace

Result<KernelReply> execute_in_kernel(KernelState& state, AppEnv const& env, KernelLanguage language,
                                      KernelTarget const& target, std::string_view code) {
    std::shared_ptr<Kernel> kernel;
    {
        // Starting under the table lock keeps two first cells of one key from starting two
        // interpreters.
        std::lock_guard const table(state.lock);
        if (auto const found = state.kernels.find(target.key); found != state.kernels.end()) {
            kernel = found->second;
        } else {
            kernel = TRY(spawn_kernel(env, language, target.working_dir, target.key));
            state.kernels.emplace(target.key, kernel);
        }
    }
    return exchange_with(state, kernel, target.key, code);
}

Result<KernelReply> run_notebook_cell(AppEnv const& env, KernelState& state, std::string_view code,
                                      std::optional<std::string> const& language,
                                      std::optional<std::string> const& notebook,
                                      std::optional<std::string> const& root) {
    KernelLanguage const parsed = TRY(parse_kernel_language(language.value_or("python")));
    if (!notebook || is_blank(*notebook)) {
        // The workspace's kernel is kept under a key that names no folder, which only its start
        // needs: a cell in a running one reads none of the workspace's location files.
        std::string const key = key_for(parsed, workspace_place);
        if (auto const kernel = running_kernel(state, key))
            return exchange_with(state, kernel, key, code);
    }
    KernelTarget const target = TRY(kernel_target(env, parsed, notebook, root));
    return execute_in_kernel(state, env, parsed, target, code);
}

void kill_kernel(Kernel& kernel) {
    std::lock_guard const process(kernel.process_lock);
    // The whole group: programs that a cell started would otherwise outlive their kernel.
    kernel.process.kill_group();
    (void)kernel.process.wait();
}

void stop_kernels_with_prefix(KernelState& state, std::string_view prefix) {
    stop_kernels_where(state, [prefix](std::string const& key) { return key.starts_with(prefix); });
}

void stop_all_kernels(KernelState& state) {
    stop_kernels_where(state, [](std::string const&) { return true; });
}

void shutdown_kernels(KernelState& state) {
    stop_all_kernels(state);
}

Result<void> reset_kernels(AppEnv const& env, KernelState& state, std::optional<std::string> const& language,
                           std::optional<std::string> const& notebook,
                           std::optional<std::string> const& root) {
    if (notebook && !is_blank(*notebook)) {
        KernelLanguage const parsed = TRY(parse_kernel_language(language.value_or("python")));
        KernelTarget const target = TRY(kernel_target(env, parsed, notebook, root));
        stop_kernels_where(state, [&](std::string const& key) { return key == target.key; });
        return {};
    }
    if (language) {
        if (auto const parsed = parse_kernel_language(*language)) {
            stop_kernels_with_prefix(state, key_for(*parsed, ""));
            return {};
        }
    }
    stop_all_kernels(state);
    return {};
}

std::map<std::string, std::uint32_t> kernel_process_ids(KernelState& state) {
    std::map<std::string, std::uint32_t> ids;
    std::lock_guard const table(state.lock);
    for (auto const& [key, kernel] : state.kernels) {
        std::lock_guard const process(kernel->process_lock);
        ids.emplace(key, static_cast<std::uint32_t>(kernel->process.pid()));
    }
    return ids;
}

} // namespace tamsu
