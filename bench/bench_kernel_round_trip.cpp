// A trivial cell through `kernel_execute` (dispatcher, blocking thread, kernel table, bridge), against
// the same expression sent over a pipe to a bare read-eval loop of the same interpreter: the ratio
// is what the command road and the bridge add to the interpreter's own work. Then the first cell of
// a new kernel against starting the interpreter with nothing to do.
#include "app/application.h"
#include "app/commands/dispatcher.h"
#include "app/setup.h"
#include "bench/harness.h"
#include "core/kernels/kernel_protocol.h"
#include "core/kernels/kernel_sessions.h"
#include "core/support/files.h"
#include "core/web_assets/embedded_assets.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"

#include <algorithm>
#include <future>
#include <vector>

namespace tamsu::bench {
namespace {

using clock = std::chrono::steady_clock;

constexpr int cells = 1000;
constexpr int first_cell_rounds = 15;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string interpreter() {
    auto const found = platform::find_on_path_in("python3", "/usr/bin:/usr/local/bin");
    if (auto fallback = platform::find_on_path("python3"); !found && fallback)
        return fallback->string();
    return found ? found->string() : "python3";
}

Json call(Application& app, std::string_view command, Json payload) {
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto answer = promise->get_future();
    (void)invoke_handler(app, command, Payload{std::move(payload)},
                         [promise](Result<Json> result) { promise->set_value(std::move(result)); });
    auto result = answer.get();
    if (!result) {
        std::fprintf(stderr, "%s failed: %s\n", std::string(command).c_str(), result.error().text().c_str());
        std::exit(1);
    }
    return *result;
}

std::unique_ptr<Application> new_application(std::filesystem::path const& root, std::string const& python) {
    auto states = std::make_unique<StateRegistry>();
    register_component_states(*states);
    auto app =
        std::make_unique<Application>(MUST(generated_context(embedded_frontend_assets())), std::move(states));
    SystemFolders const folders{
        [root](std::string_view identifier) -> Result<std::filesystem::path> {
            return root / "data" / identifier;
        },
        [root]() -> Result<std::filesystem::path> { return root / "resources"; },
        [root]() -> std::optional<std::filesystem::path> { return root / "Documents"; },
    };
    MUST(setup_app(*app, folders));
    MUST(write_file_in_place(env_state(*app)->app_data_dir / "runtime/python-path.txt", python));
    return app;
}

double seconds_since(clock::time_point start) {
    return std::chrono::duration<double>(clock::now() - start).count();
}

double kernel_cell_median(Application& app) {
    (void)call(app, "kernel_execute", Json{{"code", "1+1"}});
    std::vector<double> times;
    for (int i = 0; i < cells; ++i) {
        auto const start = clock::now();
        Json const reply = call(app, "kernel_execute", Json{{"code", "1+1"}});
        times.push_back(seconds_since(start));
        if (reply.at("result") != "2") {
            std::fprintf(stderr, "unexpected reply %s\n", to_compact_json(reply).c_str());
            std::exit(1);
        }
    }
    return median(times);
}

double direct_cell_median(Application& app) {
    auto kernels = app.states().get<KernelState>();
    auto env = env_state(app);
    std::vector<double> times;
    for (int i = 0; i < cells; ++i) {
        auto const start = clock::now();
        auto reply = MUST(run_notebook_cell(*env, *kernels, "1+1", std::nullopt, std::nullopt, std::nullopt));
        times.push_back(seconds_since(start));
    }
    return median(times);
}

double bare_loop_median(std::string const& python) {
    platform::ProcessOptions options;
    options.program = python;
    options.arguments = {
        "-u", "-c",
        "import sys\nwhile True:\n    line = sys.stdin.readline()\n    if not line:\n        "
        "break\n    print(repr(eval(line)))\n"};
    options.stdin_mode = platform::Stdio::Pipe;
    options.stdout_mode = platform::Stdio::Pipe;
    auto child = MUST(platform::spawn_process(options));
    UniqueFd input = std::move(child.stdin_pipe());
    LineReader output(std::move(child.stdout_pipe()));
    std::vector<double> times;
    for (int i = 0; i <= cells; ++i) {
        auto const start = clock::now();
        MUST(write_all(input.get(), "1+1\n"));
        auto const line = MUST(output.read_line());
        if (i > 0)
            times.push_back(seconds_since(start));
        if (line != "2\n") {
            std::fprintf(stderr, "unexpected line from the bare loop\n");
            std::exit(1);
        }
    }
    input.reset();
    (void)child.wait();
    return median(times);
}

double first_cell_median(Application& app) {
    std::vector<double> times;
    for (int round = 0; round < first_cell_rounds; ++round) {
        (void)call(app, "kernel_reset", Json{{"language", "python"}});
        auto const start = clock::now();
        (void)call(app, "kernel_execute", Json{{"code", "1+1"}});
        times.push_back(seconds_since(start));
    }
    return median(times);
}

double bare_start_median(std::string const& python) {
    platform::ProcessOptions options;
    options.program = python;
    options.arguments = {"-c", "pass"};
    std::vector<double> times;
    for (int round = 0; round < first_cell_rounds; ++round) {
        auto const start = clock::now();
        auto child = MUST(platform::spawn_process(options));
        (void)child.wait();
        times.push_back(seconds_since(start));
    }
    return median(times);
}

} // namespace
} // namespace tamsu::bench

int main() {
    using namespace tamsu;
    platform::ignore_sigpipe_process_wide();
    auto const root = std::filesystem::temp_directory_path() / "tamsu-bench-kernel";
    std::filesystem::remove_all(root);
    std::string const python = bench::interpreter();
    {
        auto app = bench::new_application(root, python);
        double const kernel = bench::kernel_cell_median(*app);
        double const bare = bench::bare_loop_median(python);
        double const direct = bench::direct_cell_median(*app);
        bench::print_ratio("kernel_execute 1+1, p50 of 1000", kernel * 1e9,
                           "bare python3 -u loop over a pipe", bare * 1e9);
        // The same cell without the command road (dispatcher, task and blocking threads), which
        // tells the bridge's and the table's share from the threads' hand-overs.
        bench::print_ratio("the same cell through the kernel table", direct * 1e9,
                           "bare python3 -u loop over a pipe", bare * 1e9);
        double const first = bench::first_cell_median(*app);
        double const start = bench::bare_start_median(python);
        bench::print_ratio("first cell of a new kernel, p50", first * 1e9, "python3 -c pass", start * 1e9);
        (void)bench::call(*app, "kernel_reset", Json::object());
    }
    std::filesystem::remove_all(root);
    return 0;
}
