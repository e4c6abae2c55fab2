// Cells through `kernel_execute` (dispatcher, task worker, kernel table, bridge), each against
// the same expression sent over a pipe to a bare read-eval loop of the same interpreter: the ratio
// is what the command road and the bridge add to the interpreter's own work. The two take turns,
// the order swapped every round, so that a busy moment of the machine hurts both alike. Then a cell printing
// 100 MB against the interpreter printing the same to /dev/null, and the first cell of a new kernel against
// starting the interpreter with nothing to do.
#include "bench/bench_application.h"
#include "bench/harness.h"
#include "core/kernels/kernel_protocol.h"
#include "core/kernels/kernel_sessions.h"
#include "core/support/files.h"
#include "core/support/random.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"

#include <algorithm>
#include <sys/resource.h>
#include <vector>

namespace tamsu::bench {
namespace {

constexpr int cells_per_round = 100;
constexpr int rounds = 10;
constexpr int first_cell_rounds = 15;
constexpr int print_rounds = 3;

// 1,000,000 lines of 100 bytes.
constexpr std::string_view print_100_mb = "for _ in range(1000000): print('x' * 99)";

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

enum class Road { Command, KernelTable };

// Medians of the cell along `road` (through `kernel_execute`, or straight to the kernel table
// without the dispatcher and task worker) and through the bare loop, one of each per round, the
// order swapped every round.
std::pair<double, double> cell_medians(Application& app, BareLoop& bare, std::string const& code,
                                       std::string const& expected, Road road) {
    auto const check = [&](std::string const& answer) {
        if (answer != expected) {
            std::fprintf(stderr, "unexpected answer of %zu bytes to %.40s\n", answer.size(), code.c_str());
            std::exit(1);
        }
    };
    auto kernels = app.states().get<KernelState>();
    auto env = env_state(app);
    Json const arguments{{"code", code}};
    auto const candidate = [&] {
        if (road == Road::Command)
            return check(call(app, "kernel_execute", arguments).at("result").get<std::string>());
        check(MUST(run_notebook_cell(*env, *kernels, code, std::nullopt, std::nullopt, std::nullopt))
                  .result.value_or(""));
    };
    candidate();
    check(bare.evaluate(code));
    auto const medians = interleaved_medians(
        rounds * cells_per_round, [&](int) { candidate(); }, [&](int) { check(bare.evaluate(code)); });
    return {medians.candidate_ns / 1e9, medians.reference_ns / 1e9};
}

double peak_resident_megabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Medians of the printing cell through `kernel_execute` and of the interpreter printing the same
// to /dev/null, taking turns.
std::pair<double, double> print_medians(Application& app, std::string const& python) {
    platform::ProcessOptions options;
    options.program = python;
    options.arguments = {"-c", std::string(print_100_mb)};
    options.stdout_mode = platform::Stdio::Null;
    auto const medians = interleaved_medians(
        print_rounds,
        [&](int) {
            Json const reply = call(app, "kernel_execute", Json{{"code", std::string(print_100_mb)}});
            if (reply.at("stdout").get<std::string>().find("[output cut: ") == std::string::npos) {
                std::fprintf(stderr, "the printing cell's output was not cut\n");
                std::exit(1);
            }
        },
        [&](int) { (void)MUST(platform::spawn_process(options)).wait(); });
    return {medians.candidate_ns / 1e9, medians.reference_ns / 1e9};
}

// Medians of the first cell of a new kernel (reset outside the clock) and of the interpreter
// started with nothing to do, taking turns.
std::pair<double, double> first_cell_medians(Application& app, std::string const& python) {
    platform::ProcessOptions options;
    options.program = python;
    options.arguments = {"-c", "pass"};
    auto const medians = interleaved_medians(
        first_cell_rounds,
        [&](int) {
            (void)call(app, "kernel_execute", Json{{"code", "1+1"}});
        },
        [&](int) { (void)MUST(platform::spawn_process(options)).wait(); },
        [&](int) {
            (void)call(app, "kernel_reset", Json{{"language", "python"}});
        });
    return {medians.candidate_ns / 1e9, medians.reference_ns / 1e9};
}

} // namespace
} // namespace tamsu::bench

int main() {
    using namespace tamsu;
    platform::ignore_sigpipe_process_wide();
    // Its own folder, so that runs side by side do not share one.
    auto const root = std::filesystem::temp_directory_path() / ("tamsu-bench-kernel-" + random_hex(6));
    std::string const python = bench::interpreter();
    {
        auto app = bench::application_with_python(root, python);
        bench::BareLoop bare(python);
        std::string const long_value = "'" + std::string(20'000, 'x') + "'";
        struct Cell {
            std::string name;
            std::string code;
            std::string expected;
        };
        for (auto const& [name, code, expected] :
             {Cell{"1+1", "1+1", "2"}, Cell{"a 20,000-character value", "'x' * 20000", long_value}}) {
            auto const [kernel, bare_cell] =
                bench::cell_medians(*app, bare, code, expected, bench::Road::Command);
            bench::print_ratio("kernel_execute " + name + ", p50", kernel * 1e9,
                               "bare python3 -u loop over a pipe", bare_cell * 1e9);
            // Without the command road (dispatcher and task worker): the bridge's and the table's
            // share, told from the threads' hand-overs.
            auto const [direct, bare_again] =
                bench::cell_medians(*app, bare, code, expected, bench::Road::KernelTable);
            bench::print_ratio("the same cell through the kernel table", direct * 1e9,
                               "bare python3 -u loop over a pipe", bare_again * 1e9);
        }
        double const memory_before = bench::peak_resident_megabytes();
        auto const [kernel_print, bare_print] = bench::print_medians(*app, python);
        bench::print_ratio("a cell printing 100 MB, p50", kernel_print * 1e9, "python3 printing to /dev/null",
                           bare_print * 1e9);
        std::printf("%-40s %12.0f MB (%.0f MB before it)\n", "peak resident memory after it",
                    bench::peak_resident_megabytes(), memory_before);
        auto const [first, start] = bench::first_cell_medians(*app, python);
        bench::print_ratio("first cell of a new kernel, p50", first * 1e9, "python3 -c pass", start * 1e9);
        (void)bench::call(*app, "kernel_reset", Json::object());
    }
    std::filesystem::remove_all(root);
    return 0;
}
