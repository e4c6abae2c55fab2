// How late a periodic timer on the main loop runs while `yes` fills two terminals, against the same
// loop with nothing else to do: the ratio is what the terminals' output costs the window's
// responsiveness. The loop is a GLib main loop, as the window's is; the shell posts to it as the
// window's does and builds each event's script on the thread that emits it. The page's own
// evaluation happens in another process in the window and is left out.
#include "app/terminals/terminal_sessions.h"
#include "bench/bench_application.h"
#include "platform/linux/page_bridge.h"
#include "tamsu/platform/webview_shell.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <glib.h>
#include <map>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace tamsu::bench {
namespace {

namespace fs = std::filesystem;
using clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto timer_period = 5ms;
constexpr auto measured_time = 4s;
constexpr char const* terminal_ids[] = {"yes-1", "yes-2"};

void invoke_on_main(std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// The window's shell without a window: posts to the default GLib context and builds each event's
// script before it posts it; it counts what arrives instead of handing it to a page.
class LoopShell : public platform::WebviewShell {
  public:
    std::string origin() const override { return "tamsu://localhost"; }
    Result<void> open_window(platform::WindowSpec const&) override { return {}; }
    Result<void> close_window(std::string const&) override { return {}; }
    Result<std::string> window_title(std::string const&) const override { return std::string(); }
    Result<bool> is_fullscreen(std::string const&) const override { return false; }
    Result<void> set_window_theme(std::string const&, std::optional<platform::WindowTheme>) override {
        return {};
    }
    Result<platform::WindowTheme> window_theme(std::string const&) const override {
        return platform::WindowTheme::Light;
    }
    Result<void> set_zoom(std::string const&, double) override { return {}; }
    Result<double> zoom(std::string const&) const override { return 1.0; }
    void write_clipboard_text(std::string const&) override {}
    void read_clipboard_text(std::function<void(std::optional<std::string>)> done) override {
        done(std::nullopt);
    }
    int run(std::function<void(platform::RunEvent)>) override { return 0; }
    void post(std::function<void()> task) override {
        invoke_on_main([this, task = std::move(task)] {
            auto const start = clock::now();
            task();
            std::lock_guard const guard(m_lock);
            m_task_micros.push_back(std::chrono::duration<double, std::micro>(clock::now() - start).count());
        });
    }
    void emit(std::string const& event, Json const& payload) override {
        std::string script = platform::event_script(event, payload);
        invoke_on_main([this, event, script = std::move(script)] {
            auto const start = clock::now();
            std::lock_guard const guard(m_lock);
            ++m_deliveries[event];
            m_script_bytes += script.size();
            m_task_micros.push_back(std::chrono::duration<double, std::micro>(clock::now() - start).count());
        });
        // A page that parses at once, so only the loop holds the output back; its word comes
        // through the loop as the window's does.
        std::string_view const prefix = "terminal://";
        std::string_view const suffix = "/data";
        if (m_app != nullptr && event.starts_with(prefix) && event.ends_with(suffix))
            invoke_on_main([app = m_app,
                            id = event.substr(prefix.size(), event.size() - prefix.size() - suffix.size())] {
                (void)terminal_output_parsed(*app, id);
            });
    }
    void acknowledge_for(Application const& app) { m_app = &app; }
    void show_and_focus(std::string const&) override {}
    void request_exit(int) override {}

    long deliveries(std::string const& event) {
        std::lock_guard const guard(m_lock);
        return m_deliveries[event];
    }
    std::size_t script_bytes() {
        std::lock_guard const guard(m_lock);
        return m_script_bytes;
    }

    // How long each posted task and each delivery held the loop, in microseconds.
    std::vector<double> task_micros() {
        std::lock_guard const guard(m_lock);
        return m_task_micros;
    }

  private:
    Application const* m_app = nullptr;
    std::mutex m_lock;
    std::map<std::string, long> m_deliveries;
    std::size_t m_script_bytes = 0;
    std::vector<double> m_task_micros;
};

// Runs the default loop until `done` holds, checking every few milliseconds; false after `limit`.
bool run_loop_until(std::function<bool()> const& done, std::chrono::seconds limit) {
    auto const give_up = clock::now() + limit;
    while (!done()) {
        if (clock::now() > give_up)
            return false;
        g_main_context_iteration(nullptr, TRUE);
    }
    return true;
}

// The lateness of each tick of a periodic timer over `measured_time`, in microseconds. GLib sets
// the next tick one period after the last one ran, so that is when it was due.
std::vector<double> timer_lateness() {
    struct Ticks {
        clock::time_point last = clock::now();
        clock::time_point end = clock::now() + measured_time;
        std::vector<double> lateness;
        bool finished = false;
    } ticks;
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(timer_period.count()),
        [](gpointer data) -> gboolean {
            auto& timer = *static_cast<Ticks*>(data);
            auto const now = clock::now();
            timer.lateness.push_back(
                std::chrono::duration<double, std::micro>(now - timer.last - timer_period).count());
            timer.last = now;
            timer.finished = now >= timer.end;
            return timer.finished ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
        },
        &ticks, nullptr);
    (void)run_loop_until([&] { return ticks.finished; }, 60s);
    return ticks.lateness;
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    auto const index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

void print_lateness(char const* name, std::vector<double> const& lateness,
                    std::vector<double> const& reference) {
    for (auto [label, fraction] : {std::pair{"p50", 0.50}, std::pair{"p99", 0.99}}) {
        double const candidate = percentile(lateness, fraction);
        double const base = percentile(reference, fraction);
        std::printf("%-44s %s %9.1f us  %8.2fx idle loop (%.1f us)\n", name, label, candidate,
                    candidate / std::max(base, 1.0), base);
    }
    std::printf("%-44s max %9.1f us  over %zu ticks\n", name, *std::ranges::max_element(lateness),
                lateness.size());
}

int run() {
    fs::path const root = fs::temp_directory_path() / ("bench-terminal-" + std::to_string(::getpid()));
    fs::create_directories(root / "home");
    // A home of its own, so that no startup file of the machine's user runs in the shells.
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("SHELL", "/bin/bash", 1);

    LoopShell shell;
    auto app = new_application(root);
    app->attach_shell(&shell);
    shell.acknowledge_for(*app);

    std::vector<double> const idle = timer_lateness();

    for (char const* id : terminal_ids) {
        MUST(terminal_open(*app, id, std::nullopt, 120, 40));
        MUST(terminal_write(*app, id, "yes\r"));
    }
    auto const data_events = [&](char const* id) {
        return shell.deliveries("terminal://" + std::string(id) + "/data");
    };
    if (!run_loop_until([&] { return data_events(terminal_ids[0]) > 5 && data_events(terminal_ids[1]) > 5; },
                        60s)) {
        std::fprintf(stderr, "the terminals showed no output\n");
        return 1;
    }
    long const deliveries_before = data_events(terminal_ids[0]) + data_events(terminal_ids[1]);
    std::size_t const bytes_before = shell.script_bytes();
    auto const start = clock::now();
    std::vector<double> const busy = timer_lateness();
    double const seconds = std::chrono::duration<double>(clock::now() - start).count();
    long const deliveries = data_events(terminal_ids[0]) + data_events(terminal_ids[1]) - deliveries_before;
    double const megabytes = static_cast<double>(shell.script_bytes() - bytes_before) / 1e6;

    std::vector<double> const tasks = shell.task_micros();
    auto const state = app->states().get<TerminalState>();
    // The readers may hand their last output to this loop before they end: the loop runs while
    // they do.
    (void)close_all_terminals(*state, 0ms);
    (void)run_loop_until([&] { return state->readers.running() == 0; }, 30s);
    app->attach_shell(nullptr);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }

    std::printf("main loop timer every %lld ms, %lld s each\n", static_cast<long long>(timer_period.count()),
                static_cast<long long>(std::chrono::seconds(measured_time).count()));
    print_lateness("idle loop", idle, idle);
    print_lateness("two terminals running yes", busy, idle);
    std::printf("%-44s %9.1f per terminal a second, %.1f MB/s of scripts\n", "deliveries while measured",
                static_cast<double>(deliveries) / seconds / 2, megabytes / seconds);

    std::printf("%-44s p50 %9.1f us  p99 %9.1f us  max %9.1f us\n", "each task's time on the loop",
                percentile(tasks, 0.5), percentile(tasks, 0.99), *std::ranges::max_element(tasks));

    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}

} // namespace
} // namespace tamsu::bench

int main() {
    return tamsu::bench::run();
}
