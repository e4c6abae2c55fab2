#include "app/managed_states.h"
#include "app/stop_sequence.h"
#include "app/terminals/terminal_sessions.h"
#include "tests/support/command_harness.h"
#include "tests/support/desktop_process.h"
#include "tests/support/env_override.h"
#include "tests/support/event_recorder.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::CommandHarness;
using testing::EnvOverride;
using testing::EventRecorder;
using testing::RecordedEvent;

std::string output_of(std::vector<RecordedEvent> const& events, std::string const& id) {
    std::string text;
    for (RecordedEvent const& event : events) {
        if (event.name == "terminal://" + id + "/data")
            text += event.payload.get<std::string>();
    }
    return text;
}

int exits_of(std::vector<RecordedEvent> const& events, std::string const& id) {
    return static_cast<int>(std::ranges::count_if(
        events, [&](RecordedEvent const& event) { return event.name == "terminal://" + id + "/exit"; }));
}

// A page whose emulator parses each delivery as it comes and says so, as the window's does.
class ParsingPage : public EventRecorder {
  public:
    explicit ParsingPage(Application const& app) : m_app(app) {}
    void emit(std::string const& event, Json const& payload) override {
        EventRecorder::emit(event, payload);
        std::string_view const prefix = "terminal://";
        std::string_view const suffix = "/data";
        if (event.starts_with(prefix) && event.ends_with(suffix))
            (void)terminal_output_parsed(
                m_app, event.substr(prefix.size(), event.size() - prefix.size() - suffix.size()));
    }

  private:
    Application const& m_app;
};

// A harness whose events are recorded, with a home of its own so that no startup file of the
// machine's user runs; at its end it waits for the terminals' readers. The environment is set
// before the harness starts its threads, which read it.
class TerminalFixture : public ::testing::Test {
  protected:
    explicit TerminalFixture(std::string const& shell) : use_shell("SHELL", shell) {
        harness.app().attach_shell(&recorder);
    }
    ~TerminalFixture() override {
        EXPECT_TRUE(close_all_terminals(*harness.app().states().get<TerminalState>(), 30s));
        harness.app().attach_shell(nullptr);
    }

    Result<Json> open(std::string const& id, std::uint16_t cols = 80, std::uint16_t rows = 24) {
        return harness.call("terminal_open", {{"id", id}, {"cwd", nullptr}, {"cols", cols}, {"rows", rows}});
    }
    Result<Json> write(std::string const& id, std::string const& data) {
        return harness.call("terminal_write", {{"id", id}, {"data", data}});
    }
    bool output_shows(std::string const& id, std::string const& expected,
                      std::chrono::milliseconds limit = 10s) {
        return recorder.wait_until(
            [&](auto const& events) { return output_of(events, id).find(expected) != std::string::npos; },
            limit);
    }
    fs::path env_dir() const { return harness.app_data_dir() / "terminal-env"; }

    testing::TempDir home;
    EnvOverride home_override{"HOME", home.path().string()};
    EnvOverride claude_dir{"CLAUDE_CONFIG_DIR", (home.path() / "claude").string()};
    EnvOverride inherited{"TAMSU_TEST_GONE", "present"};
    EnvOverride use_shell;
    CommandHarness harness;
    ParsingPage recorder{harness.app()};
};

class TerminalTest : public TerminalFixture {
  protected:
    TerminalTest() : TerminalFixture("/bin/bash") {}
};

// The same behaviour in each shell that panes run.
class ShellTest : public TerminalFixture, public ::testing::WithParamInterface<std::string> {
  protected:
    ShellTest() : TerminalFixture(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(Shells, ShellTest, ::testing::Values("/bin/bash", "/usr/bin/zsh"),
                         [](auto const& shell) { return fs::path(shell.param).filename().string(); });

TEST(TerminalOutput, an_incomplete_character_waits_for_the_next_read) {
    // Each read's text, in order; "" where a read sends nothing.
    std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> const cases = {
        {{"a\xC3", "\xA9z"}, {"a", "\xC3\xA9z"}},               // one byte of two held back
        {{"\xE2\x82", "\xAC!"}, {"", "\xE2\x82\xAC!"}},         // two of three
        {{"x\xF0\x9F\x98", "\x80"}, {"x", "\xF0\x9F\x98\x80"}}, // three of four
        {{"\xE2"}, {""}},                                       // a lone lead byte
        {{"\xFF", "ok"}, {"\xEF\xBF\xBD", "ok"}},               // invalid: sent at once
        {{"\x80\x80"}, {"\xEF\xBF\xBD\xEF\xBF\xBD"}},           // continuation bytes alone
    };
    for (auto const& [reads, expected] : cases) {
        std::string pending;
        std::vector<std::string> sent;
        for (std::string const& read : reads) {
            pending += read;
            sent.push_back(take_complete_utf8(pending));
        }
        EXPECT_EQ(sent, expected) << ::testing::PrintToString(reads);
    }
}

TEST_F(TerminalTest, ids_that_cannot_name_an_event_or_a_file_are_refused) {
    for (std::string const id : {"", "a b", "a.b", "../x", "a/b", "..", "caf\xC3\xA9", "a\nb"}) {
        auto const opened = open(id);
        ASSERT_FALSE(opened) << id;
        EXPECT_NE(opened.error().text().find("terminal id"), std::string::npos) << opened.error().text();
    }
    EXPECT_TRUE(terminal_process_ids(*harness.app().states().get<TerminalState>()).empty());
}

TEST_P(ShellTest, a_shell_echoes_input_sees_resizes_and_exits_once_on_close) {
    {
        std::string const id = "pane";
        // The answer tells a new shell from one left running, which must get no start command.
        auto const first = open(id, 0, 0);
        ASSERT_TRUE(first);
        EXPECT_EQ(*first, (Json{{"started", true}}));
        auto const again = open(id, 50, 50);
        ASSERT_TRUE(again) << "a second open of an open id changes nothing";
        EXPECT_EQ(*again, (Json{{"started", false}}));
        ASSERT_TRUE(write(id, "stty size\r"));
        EXPECT_TRUE(output_shows(id, "1 1"));
        ASSERT_TRUE(harness.call("terminal_resize", {{"id", id}, {"cols", 100}, {"rows", 40}}));
        ASSERT_TRUE(write(id, "stty size; echo \"sum-$((40+2))\"\r"));
        EXPECT_TRUE(output_shows(id, "40 100"));
        EXPECT_TRUE(output_shows(id, "sum-42"));
        // A character split between two writes of the shell arrives whole.
        ASSERT_TRUE(write(id, "printf '\\342\\202'; sleep 0.2; printf '\\254<\\n'\r"));
        EXPECT_TRUE(output_shows(id, "\xE2\x82\xAC<"));

        ASSERT_TRUE(harness.call("terminal_close", {{"id", id}}));
        EXPECT_TRUE(recorder.wait_until([&](auto const& events) { return exits_of(events, id) == 1; }));
        auto const state = harness.app().states().get<TerminalState>();
        ASSERT_TRUE(testing::eventually([&] { return state->readers.running() == 0; }, 30s));
        EXPECT_EQ(exits_of(recorder.events(), id), 1) << "the reader has ended, having said so once";
        auto const written = write(id, "x");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().text(), "no such terminal");
    }
}

// An old reader that ends late must not take the new terminal of the same id out of the table.
TEST_F(TerminalTest, closing_and_reopening_an_id_keeps_the_new_terminal) {
    ASSERT_TRUE(open("same"));
    recorder.hold("terminal://same/exit");
    ASSERT_TRUE(harness.call("terminal_close", {{"id", "same"}}));
    ASSERT_TRUE(recorder.wait_until([](auto const& events) { return exits_of(events, "same") == 1; }));
    auto const reopened = open("same");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(*reopened, (Json{{"started", true}})) << "a closed id starts a new shell";
    recorder.release();
    auto const state = harness.app().states().get<TerminalState>();
    ASSERT_TRUE(testing::eventually([&] { return state->readers.running() == 1; }, 30s))
        << "the old reader has ended";
    EXPECT_TRUE(terminal_process_ids(*state).contains("same"));
    ASSERT_TRUE(write("same", "echo still-$((6*7))\r"));
    EXPECT_TRUE(output_shows("same", "still-42"));
}

TEST_P(ShellTest, exported_variables_come_back_after_the_shell_is_killed) {
    // The saved environment holds exported keys: it must be private whatever the umask.
    mode_t const old_mask = ::umask(022);
    {
        std::string const id = "keep";
        fs::path const saved = env_dir() / (id + ".sh");
        ASSERT_TRUE(open(id));
        ASSERT_TRUE(write(id, "export V='a b\"c'; unset TAMSU_TEST_GONE\r"));
        ASSERT_TRUE(write(id, "echo done-$((1+1))\r"));
        ASSERT_TRUE(output_shows(id, "done-2"));
        for (int tries = 0; tries < 200 && !fs::exists(saved); ++tries)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(fs::exists(saved));

        // As at exit: the shell is killed and its saved environment stays.
        ASSERT_TRUE(close_all_terminals(*harness.app().states().get<TerminalState>(), 30s));
        EXPECT_EQ(exits_of(recorder.events(), id), 1);
        ASSERT_TRUE(fs::exists(saved));

        ASSERT_TRUE(open(id));
        ASSERT_TRUE(write(id, "printf '<%s>|%s\\n' \"$V\" \"${TAMSU_TEST_GONE-unset}\"\r"));
        EXPECT_TRUE(output_shows(id, "<a b\"c>|unset")) << output_of(recorder.events(), id);

        ASSERT_TRUE(harness.call("terminal_close", {{"id", id}}));
        EXPECT_FALSE(fs::exists(saved)) << "closing a pane forgets its environment";
    }
    ::umask(old_mask);
    bool const zsh = GetParam().ends_with("zsh");
    fs::path const scripts_dir = env_dir() / (zsh ? "shell-integration/zsh" : "shell-integration");
    for (fs::path const& folder : {env_dir(), scripts_dir})
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
    std::vector<std::string> const scripts =
        zsh ? std::vector<std::string>{".zshenv", ".zshrc"} : std::vector<std::string>{"bash-rcfile"};
    for (std::string const& script : scripts)
        EXPECT_EQ(fs::status(scripts_dir / script).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write)
            << script;
}

TEST_F(TerminalTest, the_saved_environment_file_is_private) {
    mode_t const old_mask = ::umask(022);
    ASSERT_TRUE(open("secret"));
    ASSERT_TRUE(write("secret", "export API_KEY=sk-123\r"));
    fs::path const saved = env_dir() / "secret.sh";
    for (int tries = 0; tries < 200 && !fs::exists(saved); ++tries)
        std::this_thread::sleep_for(20ms);
    ::umask(old_mask);
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(fs::status(saved).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(TerminalTest, prune_keeps_only_the_files_of_open_panes) {
    struct Case {
        std::vector<std::string> open;
        std::set<std::string> kept;
    };
    std::vector<Case> const cases = {
        {{"a"}, {"a.sh", "a.sh.tmp", "shell-integration"}},
        {{}, {"shell-integration"}},
        {{"b", "x"}, {"b.sh", "b.sh.tmp", "shell-integration"}},
    };
    for (Case const& test : cases) {
        fs::create_directories(env_dir() / "shell-integration");
        for (std::string const name : {"a.sh", "a.sh.tmp", "b.sh", "b.sh.tmp", "notes.txt", "x"})
            std::ofstream(env_dir() / name) << "export A=1\n";
        ASSERT_TRUE(harness.call("terminal_env_prune", {{"open", test.open}}));
        std::set<std::string> left;
        for (auto const& entry : fs::directory_iterator(env_dir()))
            left.insert(entry.path().filename().string());
        EXPECT_EQ(left, test.kept) << ::testing::PrintToString(test.open);
    }
}

// The pid the shell printed after "job-2-" (a mark its echo of the command line does not show).
pid_t background_job(std::string const& output) {
    auto const mark = output.rfind("job-2-");
    if (mark == std::string::npos || output.find('\n', mark) == std::string::npos)
        return 0;
    return std::stoi(output.substr(mark + 6));
}

bool job_ended(pid_t job) {
    std::ifstream stat("/proc/" + std::to_string(job) + "/stat");
    std::string line;
    std::getline(stat, line);
    auto const state = line.rfind(')');
    return line.empty() || (state != std::string::npos && line.substr(state + 2, 1) == "Z");
}

TEST_F(TerminalTest, the_exit_sequence_ends_every_shell_and_its_jobs) {
    ASSERT_TRUE(open("one"));
    ASSERT_TRUE(open("two"));
    // A job the shell runs in the background has a process group of its own, in its session.
    ASSERT_TRUE(write("one", "sleep 7401 & echo job-$((1+1))-$!\r"));
    ASSERT_TRUE(
        recorder.wait_until([](auto const& events) { return background_job(output_of(events, "one")) > 0; }));
    pid_t const job = background_job(output_of(recorder.events(), "one"));
    ASSERT_GT(job, 0);
    auto const pids = terminal_process_ids(*harness.app().states().get<TerminalState>());
    ASSERT_EQ(pids.size(), 2u);
    ASSERT_NE(::getpgid(job), static_cast<pid_t>(pids.at("one"))) << "the job has a group of its own";
    handle_run_event(harness.app(), platform::RunEvent::ExitRequested);
    EXPECT_TRUE(recorder.wait_until(
        [](auto const& events) { return exits_of(events, "one") == 1 && exits_of(events, "two") == 1; }));
    EXPECT_TRUE(terminal_process_ids(*harness.app().states().get<TerminalState>()).empty());
    for (auto const& [id, pid] : pids)
        EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << id << " killed and reaped";
    for (int i = 0; i < 500 && !job_ended(job); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(job_ended(job)) << "the background job outlived its terminal";
    if (!job_ended(job))
        ::kill(job, SIGKILL);
}

// The stop at exit returns only once every reader has ended, even one still sending its last
// event, for the application goes after it.
TEST_F(TerminalTest, the_stop_at_exit_returns_once_every_reader_has_ended) {
    ASSERT_TRUE(open("held"));
    ASSERT_TRUE(write("held", "echo ready-$((2+3))\r"));
    ASSERT_TRUE(output_shows("held", "ready-5"));
    auto const state = harness.app().states().get<TerminalState>();
    recorder.hold("terminal://held/exit");
    auto closing = std::async(std::launch::async, [&] { return close_all_terminals(*state, 30s); });
    struct ReleaseAtEnd {
        EventRecorder& page;
        ~ReleaseAtEnd() { page.release(); }
    } const release_at_end{recorder};
    ASSERT_TRUE(recorder.wait_until([](auto const& events) { return exits_of(events, "held") == 1; }));
    // Nothing shows that the stop waits for the held reader but a short quiet period.
    EXPECT_EQ(closing.wait_for(300ms), std::future_status::timeout) << "the stop left its reader running";
    recorder.release();
    EXPECT_TRUE(closing.get());
    EXPECT_EQ(state->readers.running(), 0);
}

TEST_F(TerminalTest, a_probe_names_the_agent_session_of_the_foreground_program) {
    EXPECT_EQ(harness.call("terminal_probe").value(), Json::object());
    ASSERT_TRUE(open("agent"));
    ASSERT_TRUE(write("agent", "echo idle-$((3*3))\r"));
    ASSERT_TRUE(output_shows("agent", "idle-9"));
    Json const idle = harness.call("terminal_probe").value();
    EXPECT_EQ(idle, (Json{{"agent", {{"cwd", nullptr}, {"agent", nullptr}}}}))
        << "the shell itself runs no agent";

    fs::path const pid_file = home.path() / "agent.pid";
    ASSERT_TRUE(write("agent", "sh -c 'echo $$ > " + pid_file.string() + "; exec sleep 30'\r"));
    for (int tries = 0; tries < 200 && (!fs::exists(pid_file) || fs::file_size(pid_file) < 2); ++tries)
        std::this_thread::sleep_for(20ms);
    std::string const pid = std::to_string(std::stoi(testing::read_text(pid_file)));
    testing::write_text(home.path() / "claude/sessions" / (pid + ".json"), R"({"sessionId":"s-42"})");
    Json const busy = harness.call("terminal_probe").value();
    EXPECT_EQ(busy["agent"]["agent"], (Json{{"kind", "claude"}, {"sessionId", "s-42"}}));

    for (std::string const session :
         {R"({"sessionId":""})", R"({"sessionId":7})", R"({})", "[1]", "not json"}) {
        testing::write_text(home.path() / "claude/sessions" / (pid + ".json"), session);
        EXPECT_EQ(harness.call("terminal_probe").value()["agent"]["agent"], nullptr) << session;
    }
}

// A shell busy with a program that does not read: writes queue up to a limit and then fail at
// once, and nothing waits for the terminal.
TEST_F(TerminalTest, writing_to_a_terminal_that_does_not_read_never_blocks) {
    ASSERT_TRUE(open("busy"));
    ASSERT_TRUE(write("busy", "stty raw -echo; echo ready-$((2+2)); sleep 60\r"));
    ASSERT_TRUE(output_shows("busy", "ready-4"));
    auto const shell_pid = terminal_process_ids(*harness.app().states().get<TerminalState>()).at("busy");
    std::string const chunk(64 * 1024, 'x');
    auto writes = std::async(std::launch::async, [&] {
        for (int i = 0; i < 64; ++i) {
            if (auto const written = write("busy", chunk); !written)
                return written.error().text();
        }
        return std::string("every write was accepted");
    });
    if (writes.wait_for(10s) != std::future_status::ready) {
        ::kill(-static_cast<pid_t>(shell_pid), SIGKILL);
        FAIL() << "a write waited for the terminal";
    }
    EXPECT_NE(writes.get().find("not reading its input"), std::string::npos);
}

// A program that prints without end reaches the page in a few large deliveries a second, not
// in one per read.
TEST_F(TerminalTest, fast_output_is_gathered_into_at_most_about_sixty_deliveries_a_second) {
    class TimedPage : public ParsingPage {
      public:
        using ParsingPage::ParsingPage;
        void emit(std::string const& event, Json const& payload) override {
            if (event == "terminal://fast/data") {
                std::lock_guard const guard(m_times_lock);
                m_times.push_back(std::chrono::steady_clock::now());
                m_largest = std::max(m_largest, payload.get_ref<std::string const&>().size());
            }
            ParsingPage::emit(event, payload);
        }
        std::vector<std::chrono::steady_clock::time_point> times() {
            std::lock_guard const guard(m_times_lock);
            return m_times;
        }
        std::size_t largest() {
            std::lock_guard const guard(m_times_lock);
            return m_largest;
        }

      private:
        std::mutex m_times_lock;
        std::vector<std::chrono::steady_clock::time_point> m_times;
        std::size_t m_largest = 0;
    };
    TimedPage page(harness.app());
    harness.app().attach_shell(&page);
    ASSERT_TRUE(open("fast"));
    ASSERT_TRUE(write("fast", "head -c 4000000 /dev/zero | tr '\\0' y; echo; echo done-$((3+4))\r"));
    ASSERT_TRUE(page.wait_until(
        [](auto const& events) { return output_of(events, "fast").find("done-7") != std::string::npos; },
        120s));
    EXPECT_TRUE(close_all_terminals(*harness.app().states().get<TerminalState>(), 30s));
    harness.app().attach_shell(&recorder);

    auto const times = page.times();
    ASSERT_GT(times.size(), 2u);
    // Counted over the whole run rather than gap by gap: a busy main loop may run two deliveries
    // back to back, but the reader gathers for 16 ms between them, so the rate holds. Delivering
    // each read as it came gave thousands a second.
    auto const span = times.back() - times.front();
    auto const most = static_cast<std::size_t>(span / 16ms) + 2;
    EXPECT_LE(times.size(), most) << "deliveries in "
                                  << std::chrono::duration_cast<std::chrono::milliseconds>(span).count()
                                  << " ms";
    // A larger delivery makes a script that holds the main loop and the page for longer.
    EXPECT_LE(page.largest(), 256u * 1024);
    EXPECT_NE(output_of(page.events(), "fast").find(std::string(4000000, 'y') + "\r\n"), std::string::npos)
        << "every byte arrives, in order";
}

// A page whose main loop does not keep up: the terminal stops reading (its program waits) instead
// of queueing deliveries without bound, and goes on when the page catches up.
TEST_F(TerminalTest, a_page_that_is_behind_stops_the_reading) {
    class SlowPage : public ParsingPage {
      public:
        using ParsingPage::ParsingPage;
        void post(std::function<void()> task) override {
            std::lock_guard const guard(m_posts_lock);
            m_posted.push_back(std::move(task));
        }
        std::size_t waiting() {
            std::lock_guard const guard(m_posts_lock);
            return m_posted.size();
        }
        void catch_up() {
            std::vector<std::function<void()>> posted;
            {
                std::lock_guard const guard(m_posts_lock);
                posted.swap(m_posted);
            }
            for (auto& task : posted)
                task();
        }

      private:
        std::mutex m_posts_lock;
        std::vector<std::function<void()>> m_posted;
    };
    SlowPage page(harness.app());
    harness.app().attach_shell(&page);
    ASSERT_TRUE(open("slow"));
    ASSERT_TRUE(write("slow", "yes | head -c 5000000; echo; echo done-$((4+5))\r"));
    for (int i = 0; i < 1000 && page.waiting() < 2; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(page.waiting(), 2u);
    // The limit holds however long the page stays behind.
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(10ms);
        ASSERT_LE(page.waiting(), 2u) << "deliveries queue up for a page that is behind";
    }
    for (int i = 0; i < 30000 && output_of(page.events(), "slow").find("done-9") == std::string::npos; ++i) {
        page.catch_up();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_NE(output_of(page.events(), "slow").find("done-9"), std::string::npos);
    EXPECT_TRUE(close_all_terminals(*harness.app().states().get<TerminalState>(), 30s));
    page.catch_up();
    harness.app().attach_shell(&recorder);
}

// A page that says nothing of what it has parsed; when each delivery of one terminal came.
class SilentPage : public EventRecorder {
  public:
    explicit SilentPage(std::string const& id) : m_data_event("terminal://" + id + "/data") {}
    void emit(std::string const& event, Json const& payload) override {
        if (event == m_data_event) {
            std::lock_guard const guard(m_times_lock);
            m_times.push_back(std::chrono::steady_clock::now());
        }
        EventRecorder::emit(event, payload);
    }
    std::vector<std::chrono::steady_clock::time_point> times() {
        std::lock_guard const guard(m_times_lock);
        return m_times;
    }
    bool wait_for_deliveries(std::size_t count, std::chrono::milliseconds limit = 30s) {
        return wait_until([&](auto const&) { return times().size() >= count; }, limit);
    }

  private:
    std::string m_data_event;
    std::mutex m_times_lock;
    std::vector<std::chrono::steady_clock::time_point> m_times;
};

// A flood reaches the page only as fast as its emulator parses: past four deliveries it has not
// acknowledged, nothing more comes until it acknowledges them, or until it shows the terminal
// anew after a reload, when no acknowledgement of the earlier ones will come.
TEST_F(TerminalTest, a_flood_waits_for_the_page_to_parse_what_it_was_sent) {
    std::vector<std::pair<std::string, std::function<void(std::string const&)>>> const goings_on = {
        {"parsed",
         [&](std::string const& id) {
             for (int i = 0; i < 4; ++i)
                 ASSERT_TRUE(harness.call("terminal_output_parsed", {{"id", id}}));
         }},
        {"reloaded", [&](std::string const& id) { ASSERT_TRUE(open(id)); }},
    };
    for (auto const& [id, go_on] : goings_on) {
        SilentPage page(id);
        harness.app().attach_shell(&page);
        ASSERT_TRUE(open(id));
        ASSERT_TRUE(write(id, "yes\r"));
        ASSERT_TRUE(page.wait_for_deliveries(4)) << id;
        // The shell's prompt may have come well before the flood and count as parsed by now.
        if (page.wait_for_deliveries(5, 200ms)) {
            auto const early = page.times();
            EXPECT_GE(early[4] - early[0], 900ms) << id << ": more came before the page parsed any";
        }
        go_on(id);
        ASSERT_TRUE(page.wait_for_deliveries(8)) << id;
        auto const times = page.times();
        // Without the page's word the fifth would wait for the first to count as parsed, a
        // second after it was sent.
        EXPECT_LT(times[7] - times[3], 900ms) << id;
        // The reader's last deliveries go to this page: it stays until the reader has ended.
        EXPECT_TRUE(close_all_terminals(*harness.app().states().get<TerminalState>(), 30s));
        harness.app().attach_shell(&recorder);
    }
}

// With no page acknowledging (a pane closed or reloading, an old page), a delivery counts as
// parsed a while after it was sent, so the output goes on and all of it arrives.
TEST_F(TerminalTest, output_no_page_acknowledges_still_all_arrives) {
    SilentPage page("unheard");
    harness.app().attach_shell(&page);
    ASSERT_TRUE(open("unheard"));
    ASSERT_TRUE(write("unheard", "head -c 1500000 /dev/zero | tr '\\0' y; echo; echo done-$((5+6))\r"));
    ASSERT_TRUE(page.wait_until(
        [](auto const& events) { return output_of(events, "unheard").find("done-11") != std::string::npos; },
        60s));
    EXPECT_NE(output_of(page.events(), "unheard").find(std::string(1500000, 'y') + "\r\n"), std::string::npos)
        << "every byte arrives, in order";
    EXPECT_TRUE(close_all_terminals(*harness.app().states().get<TerminalState>(), 30s));
    harness.app().attach_shell(&recorder);
}

} // namespace
} // namespace tamsu
