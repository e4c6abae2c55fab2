// Cells through `kernel_execute` (dispatcher, task worker, kernel table, bridge), each against
// the same expression sent over a pipe to a bare read-eval loop of the same interpreter: the ratio
// is what the command road and the bridge add to the interpreter's own work. Rounds of the two
// alternate, so that a busy moment of the machine hurts both alike. Then a cell printing 100 MB
// against the interpreter printing the same to /dev/null, and the first cell of a new kernel
// against starting the interpreter with nothing to do.
#include "bench/bench_application.h"
#include "bench/harness.h"
#include "core/kernels/kernel_protocol.h"
#include "core/kernels/kernel_sessions.h"
#include "core/support/files.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"

#include <algorithm>
#include <sys/resource.h>
#include <vector>

namespace tamsu::bench {
namespace {

using clock = std::chrono::steady_clock;

constexpr int cells_per_round = 100;
constexpr int rounds = 10;
constexpr int first_cell_rounds = 15;
constexpr int print_rounds = 3;

// 1,000,000 lines of 100 bytes.
constexpr std::string_view print_100_mb = "for _ in range(1000000): print('x' * 99)";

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

// The application, its Python kernels started from `python`.
std::unique_ptr<Application> application_with_python(std::filesystem::path const& root,
                                                     std::string const& python) {
    auto app = new_application(root);
    MUST(write_file_in_place(env_state(*app)->app_data_dir / "runtime/python-path.txt", python));
    return app;
}

double seconds_since(clock::time_point start) {
    return std::chrono::duration<double>(clock::now() - start).count();
}

// A read-eval loop over a pipe: the interpreter's own cost of a cell and its answer.
class BareLoop {
  public:
    explicit BareLoop(std::string const& python)
        : m_child(MUST(platform::spawn_process(options(python)))), m_input(std::move(m_child.stdin_pipe())),
          m_output(std::move(m_child.stdout_pipe()), 1 << 16, 1 << 24) {}
    ~BareLoop() {
        m_input.reset();
        (void)m_child.wait();
    }

    std::string evaluate(std::string const& code) {
        MUST(write_all(m_input.get(), code + "\n"));
        return m_output.next().text;
    }

  private:
    static platform::ProcessOptions options(std::string const& python) {
        platform::ProcessOptions options;
        options.program = python;
        options.arguments = {
            "-u", "-c",
            "import sys\nwhile True:\n    line = sys.stdin.readline()\n    if not line:\n        "
            "break\n    print(repr(eval(line)))\n"};
        options.stdin_mode = platform::Stdio::Pipe;
        options.stdout_mode = platform::Stdio::Pipe;
        return options;
    }

    platform::ChildProcess m_child;
    UniqueFd m_input;
    BoundedLineReader m_output;
};

// Medians of the cell through `kernel_execute` and through the bare loop, in alternating rounds.
std::pair<double, double> cell_medians(Application& app, BareLoop& bare, std::string const& code,
                                       std::string const& expected) {
    auto const check = [&](std::string const& answer) {
        if (answer != expected) {
            std::fprintf(stderr, "unexpected answer of %zu bytes to %.40s\n", answer.size(), code.c_str());
            std::exit(1);
        }
    };
    check(call(app, "kernel_execute", Json{{"code", code}}).at("result").get<std::string>());
    check(bare.evaluate(code));
    std::vector<double> kernel_times;
    std::vector<double> bare_times;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < cells_per_round; ++i) {
            auto const start = clock::now();
            Json const reply = call(app, "kernel_execute", Json{{"code", code}});
            kernel_times.push_back(seconds_since(start));
            check(reply.at("result").get<std::string>());
        }
        for (int i = 0; i < cells_per_round; ++i) {
            auto const start = clock::now();
            std::string const answer = bare.evaluate(code);
            bare_times.push_back(seconds_since(start));
            check(answer);
        }
    }
    return {median(kernel_times), median(bare_times)};
}

double direct_cell_median(Application& app, std::string const& code) {
    auto kernels = app.states().get<KernelState>();
    auto env = env_state(app);
    std::vector<double> times;
    for (int i = 0; i < rounds * cells_per_round; ++i) {
        auto const start = clock::now();
        auto reply = MUST(run_notebook_cell(*env, *kernels, code, std::nullopt, std::nullopt, std::nullopt));
        times.push_back(seconds_since(start));
    }
    return median(times);
}

double peak_resident_megabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Medians of the printing cell through `kernel_execute` and of the interpreter printing the same
// to /dev/null, in alternating rounds.
std::pair<double, double> print_medians(Application& app, std::string const& python) {
    platform::ProcessOptions options;
    options.program = python;
    options.arguments = {"-c", std::string(print_100_mb)};
    options.stdout_mode = platform::Stdio::Null;
    std::vector<double> kernel_times;
    std::vector<double> bare_times;
    for (int round = 0; round < print_rounds; ++round) {
        auto start = clock::now();
        Json const reply = call(app, "kernel_execute", Json{{"code", std::string(print_100_mb)}});
        kernel_times.push_back(seconds_since(start));
        if (reply.at("stdout").get<std::string>().find("[output cut: ") == std::string::npos) {
            std::fprintf(stderr, "the printing cell's output was not cut\n");
            std::exit(1);
        }
        start = clock::now();
        auto child = MUST(platform::spawn_process(options));
        (void)child.wait();
        bare_times.push_back(seconds_since(start));
    }
    return {median(kernel_times), median(bare_times)};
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
        auto app = bench::application_with_python(root, python);
        bench::BareLoop bare(python);
        auto const [kernel, bare_cell] = bench::cell_medians(*app, bare, "1+1", "2");
        bench::print_ratio("kernel_execute 1+1, p50", kernel * 1e9, "bare python3 -u loop over a pipe",
                           bare_cell * 1e9);
        // The same cell without the command road (dispatcher and task worker), which
        // tells the bridge's and the table's share from the threads' hand-overs.
        double const direct = bench::direct_cell_median(*app, "1+1");
        bench::print_ratio("the same cell through the kernel table", direct * 1e9,
                           "bare python3 -u loop over a pipe", bare_cell * 1e9);
        std::string const long_value = "'" + std::string(20'000, 'x') + "'";
        auto const [kernel_long, bare_long] = bench::cell_medians(*app, bare, "'x' * 20000", long_value);
        bench::print_ratio("kernel_execute of a 20,000-character value", kernel_long * 1e9,
                           "bare python3 -u loop over a pipe", bare_long * 1e9);
        bench::print_ratio("the same cell through the kernel table",
                           bench::direct_cell_median(*app, "'x' * 20000") * 1e9,
                           "bare python3 -u loop over a pipe", bare_long * 1e9);
        double const memory_before = bench::peak_resident_megabytes();
        auto const [kernel_print, bare_print] = bench::print_medians(*app, python);
        bench::print_ratio("a cell printing 100 MB, p50", kernel_print * 1e9, "python3 printing to /dev/null",
                           bare_print * 1e9);
        std::printf("%-40s %12.0f MB (%.0f MB before it)\n", "peak resident memory after it",
                    bench::peak_resident_megabytes(), memory_before);
        double const first = bench::first_cell_median(*app);
        double const start = bench::bare_start_median(python);
        bench::print_ratio("first cell of a new kernel, p50", first * 1e9, "python3 -c pass", start * 1e9);
        (void)bench::call(*app, "kernel_reset", Json::object());
    }
    std::filesystem::remove_all(root);
    return 0;
}
