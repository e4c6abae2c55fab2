/*
 * Exercises starting, reporting, stopping and cleaning up the Jupyter server, with a fake
 * `jupyter-lab` copied into the managed environment. A started fake records its pid, arguments,
 * working directory and token as one JSON line in starts.jsonl, and the tests compare those lines
 * with what the commands report. A test that needs a server installs the fake first, calls
 * start_jupyter, and then polls for the log line before reading it. Whether a process lives, and
 * with which umask, is read from /proc, so the tests need Linux.
 */
#include "app/jupyter_server.h"
#include "app/stop_sequence.h"
#include "core/jupyter/jupyter_env.h"
#include "core/runtime/process_helpers.h"
#include "core/support/files.h"
#include "core/workspace/folder_trust.h"
#include "core/workspace/locations.h"
#include "tests/support/command_harness.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <thread>

namespace tamsu {
namespace {

using testing::CommandHarness;
using testing::EnvOverride;

std::filesystem::path const fake_server = std::filesystem::path(TAMSU_FAKES_DIR) / "jupyter-lab";

// The stand-in server in the managed environment, and its server.json when `meta` is given.
void install_server(AppEnv const& env, std::optional<ServerMeta> const& meta) {
    auto const program = jupyter_env_tool(env, "jupyter-lab");
    std::filesystem::create_directories(program.parent_path());
    // Without an overwrite option copy_file fails when the target exists, so a test installs once
    // per environment or empties the folder first.
    std::filesystem::copy_file(fake_server, program);
    // Without `meta` the program is there but has no port or token, which is the half-finished
    // set-up one test needs.
    if (meta)
        testing::write_text(jupyter_env_dir(env) / "server.json", server_meta_json(*meta));
}

// Checks before it sleeps, so a condition that already holds costs no wait. The default 200
// attempts at 50 ms give up after about 10 seconds, plus the time `done` itself takes.
bool eventually(std::function<bool()> const& done, int attempts = 200) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Gone, or a zombie that nobody has reaped yet.
bool process_ended(std::string const& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The line reads `pid (name) state ...`, and the name may itself hold spaces and brackets, so
    // the last ") " marks its end. In "42 (a) b) Z 1" that finds the bracket after b, and two
    // further on stands the Z of a zombie. A process that is gone has no file, which leaves the
    // content empty and counts as ended.
    auto const end_of_name = content.rfind(") ");
    return content.empty() || (end_of_name != std::string::npos && content[end_of_name + 2] == 'Z');
}

// A harness whose started servers record themselves in a log.
class JupyterServerTest : public ::testing::Test {
  protected:
    // `harness` is declared before `m_log`, so its root exists when the log path is built here,
    // and the variable is restored before the harness goes.
    JupyterServerTest() : m_log("TAMSU_FAKE_JUPYTER_LOG", (harness.root() / "starts.jsonl").string()) {}

    AppEnv const& env() { return *env_state(harness.app()); }
    JupyterState& state() { return *harness.app().states().get<JupyterState>(); }

    // Reads the whole log anew on each call; before the first start there is no file, which counts
    // as no starts.
    std::vector<Json> starts() {
        std::vector<Json> entries;
        if (!std::filesystem::exists(harness.root() / "starts.jsonl"))
            return entries;
        std::istringstream lines(testing::read_text(harness.root() / "starts.jsonl"));
        for (std::string line; std::getline(lines, line);)
            entries.push_back(Json::parse(line));
        return entries;
    }

    // Waits for exactly `count` entries over the whole test, earlier servers included, so a
    // surplus start seen too early times out instead of passing.
    bool wait_for_starts(std::size_t count) {
        return eventually([&] { return starts().size() == count; });
    }

    // Runs before the members are destroyed, so the server is stopped while the harness and its
    // workspace still exist, even when an assertion left the test early.
    ~JupyterServerTest() override { stop_jupyter(state()); }

    CommandHarness harness;

  private:
    EnvOverride m_log;
};

TEST_F(JupyterServerTest, before_any_set_up_nothing_is_installed_or_known) {
    EXPECT_EQ(
        MUST(harness.call("jupyter_status")),
        Json::parse(R"({"installed":false,"running":false,"url":null,"token":null,"mcp_command":null})"));
}

// The program is checked before server.json: the first case has a usable port and token and still
// reports that nothing is set up.
TEST_F(JupyterServerTest, a_start_fails_first_on_the_program_then_on_the_server_meta) {
    struct Case {
        bool program;
        std::optional<std::string> server_json;
        std::string error;
    };
    // A missing file, a port above the highest possible 65535 and a missing token all lead to the
    // same message, so a caller cannot tell them apart.
    Case const cases[] = {
        {false, R"({"port":8888,"token":"abc"})", "Jupyter is not set up yet"},
        {false, std::nullopt, "Jupyter is not set up yet"},
        {true, std::nullopt, "Jupyter setup is incomplete (no server meta)"},
        {true, "", "Jupyter setup is incomplete (no server meta)"},
        {true, R"({"port":70000,"token":"abc"})", "Jupyter setup is incomplete (no server meta)"},
        {true, R"({"port":8888})", "Jupyter setup is incomplete (no server meta)"},
    };
    for (auto const& [program, server_json, error] : cases) {
        // Each case starts from an empty folder; otherwise the program or server.json of the case
        // before would decide the result.
        std::filesystem::remove_all(jupyter_env_dir(env()));
        std::filesystem::create_directories(jupyter_env_dir(env()));
        if (program)
            install_server(env(), std::nullopt);
        if (server_json)
            testing::write_text(jupyter_env_dir(env()) / "server.json", *server_json);
        auto const started = harness.call("start_jupyter");
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().text(), error);
    }
    // A refused start must not have launched the program at all, in any of the cases.
    EXPECT_TRUE(starts().empty());

    // The address and token show while the program is missing.
    std::filesystem::remove(jupyter_env_tool(env(), "jupyter-lab"));
    testing::write_text(jupyter_env_dir(env()) / "server.json", R"({"port":8888,"token":"abc"})");
    EXPECT_EQ(MUST(harness.call("jupyter_status")),
              Json::parse(R"({"installed":false,"running":false,"url":"http://127.0.0.1:8888","token":"abc",
                              "mcp_command":null})"));
}

TEST_F(JupyterServerTest, the_server_serves_the_workspace_and_gets_its_token_outside_the_command_line) {
    ServerMeta const meta{pick_free_port(), "0123456789abcdef0123456789abcdef"};
    install_server(env(), meta);
    auto const mcp = jupyter_env_tool(env(), "jupyter-mcp-server");
    // An empty file is enough here, since the status only names the tool's path and nothing in
    // this test runs it.
    testing::write_text(mcp, "");
    auto const workspace = MUST(active_workspace_dir(env()));

    Json const status = MUST(harness.call("start_jupyter"));
    EXPECT_EQ(status, (Json{{"installed", true},
                            {"running", true},
                            {"url", "http://127.0.0.1:" + std::to_string(meta.port)},
                            {"token", meta.token},
                            {"mcp_command", mcp.string()}}));
    ASSERT_TRUE(wait_for_starts(1));
    Json const start = starts()[0];
    // The whole argument list is compared, so a token added to it would fail here. By default
    // other local users can read a process's command line through /proc.
    EXPECT_EQ(start["args"], (Json{"--no-browser", "--ip", "127.0.0.1", "--port", std::to_string(meta.port),
                                   "--ServerApp.root_dir=" + workspace.string()}));
    EXPECT_EQ(start["token"], meta.token);
    EXPECT_EQ(start["cwd"], workspace.string());
    // The file holds the bare digits with no newline; the leftover clean-up later finds the server
    // by this number.
    EXPECT_EQ(testing::read_text(jupyter_env_dir(env()) / "jupyter.pid"),
              std::to_string(start["pid"].get<int>()));

    // A running server is not started twice.
    EXPECT_EQ(MUST(harness.call("start_jupyter")), status);
    EXPECT_EQ(MUST(harness.call("jupyter_status")), status);
    // Gives a wrongly launched second server time to log itself; counting at once could pass
    // before it had written its line.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(starts().size(), 1u);
}

TEST_F(JupyterServerTest,
       what_the_server_writes_into_the_workspace_nobody_else_may_write_whatever_our_umask) {
    install_server(env(), ServerMeta{pick_free_port(), "token"});
    {
        // A child inherits its parent's umask, so with 0 here the 0022 expected below can only
        // come from the way the server is started. It turns a file created with mode 0666 into
        // 0644.
        testing::UmaskOverride const open_to_all(0);
        ASSERT_TRUE(harness.call("start_jupyter"));
    }
    ASSERT_TRUE(wait_for_starts(1));
    std::ifstream status("/proc/" + std::to_string(starts()[0]["pid"].get<int>()) + "/status");
    std::string umask_line;
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Umask:"))
            umask_line = line;
    EXPECT_EQ(umask_line, "Umask:\t0022");
}

TEST_F(JupyterServerTest, a_server_that_ended_by_itself_can_be_started_again) {
    install_server(env(), ServerMeta{pick_free_port(), "token"});
    ASSERT_TRUE(harness.call("start_jupyter"));
    ASSERT_TRUE(wait_for_starts(1));
    ::kill(starts()[0]["pid"].get<pid_t>(), SIGKILL);

    // Nobody called stop, so the status itself has to notice the death, and polling allows for the
    // moment the kill takes.
    EXPECT_TRUE(eventually([&] { return MUST(harness.call("jupyter_status"))["running"] == false; }));
    EXPECT_EQ(MUST(harness.call("start_jupyter"))["running"], true);
    EXPECT_TRUE(wait_for_starts(2));
}

// The servers are spawned directly, not through start_jupyter, so the harness's state knows
// nothing of them, as with one left by an earlier run. Only the pid file leads to them.
TEST_F(JupyterServerTest, the_leftover_clean_up_ends_only_our_server_named_by_all_digits_with_its_kernels) {
    install_server(env(), std::nullopt);
    auto const kernel_pid_file = harness.root() / "kernel.pid";
    EnvOverride const kernel("TAMSU_FAKE_JUPYTER_KERNEL_PID", kernel_pid_file.string());
    auto start = [](std::filesystem::path const& program, std::vector<std::string> arguments) {
        platform::ProcessOptions options;
        options.program = program;
        options.arguments = std::move(arguments);
        return MUST(platform::spawn_process(options));
    };
    struct Case {
        std::string pid_text;
        bool ours;
        bool ended;
    };
    // For pid 4321 the rows write " 4321\n", "4321", "+4321", "4321a" and "-4321". White space
    // around the digits is accepted, a sign or a letter is not. The second row is a well-formed
    // number of a process that is not our server, as when the system has reused a pid, and must be
    // left running.
    for (auto const& [format, ours, ended] : std::vector<Case>{{" {}\n", true, true},
                                                               {"{}", false, false},
                                                               {"+{}", true, false},
                                                               {"{}a", true, false},
                                                               {"-{}", true, false}}) {
        // A pid left from the round before would satisfy the readiness wait below too early.
        std::filesystem::remove(kernel_pid_file);
        platform::ChildProcess child = ours ? start(jupyter_env_tool(env(), "jupyter-lab"), {"--port", "0"})
                                            : start("/bin/sleep", {"300"});
        // Our stand-in is ready once it has started its kernel.
        ASSERT_TRUE(eventually([&] {
            return !ours ||
                   (std::filesystem::exists(kernel_pid_file) && !testing::read_text(kernel_pid_file).empty());
        }));
        std::string text = format;
        text.replace(text.find("{}"), 2, std::to_string(child.pid()));
        testing::write_text(jupyter_env_dir(env()) / "jupyter.pid", text);
        clean_up_leftover_server(env(), std::chrono::milliseconds(0));
        // A server that should end has 5 seconds to do so; one that should be spared must still be
        // running after 300 ms.
        EXPECT_EQ(child.wait_for(std::chrono::milliseconds(ended ? 5000 : 300)).has_value(), ended) << text;
        if (ended) {
            // The kernel is the fake server's child and not ours, so it cannot be waited for;
            // /proc shows its end, even as a zombie.
            auto const kernel_pid = testing::read_text(kernel_pid_file);
            EXPECT_TRUE(eventually([&] { return process_ended(kernel_pid); })) << "its kernel ended too";
        }
    }
}

TEST_F(JupyterServerTest, a_workspace_change_restarts_only_a_running_server_on_the_same_port_and_token) {
    ServerMeta const meta{pick_free_port(), "token"};
    install_server(env(), meta);
    auto const other = harness.root() / "other-workspace";
    std::filesystem::create_directories(other);

    // With no server running, a new root must not launch one.
    reroot_jupyter(harness.app());
    EXPECT_EQ(MUST(harness.call("jupyter_status"))["running"], false);

    ASSERT_TRUE(harness.call("start_jupyter"));
    ASSERT_TRUE(wait_for_starts(1));
    // Changing the workspace is enough to restart the server; the test does not call
    // reroot_jupyter again.
    ASSERT_TRUE(harness.call("set_workspace", {{"path", other.string()}}));
    ASSERT_TRUE(wait_for_starts(2));
    auto const first = starts()[0];
    auto const second = starts()[1];
    EXPECT_EQ(second["args"], (Json{"--no-browser", "--ip", "127.0.0.1", "--port", std::to_string(meta.port),
                                    "--ServerApp.root_dir=" + std::filesystem::canonical(other).string()}));
    EXPECT_EQ(second["cwd"], std::filesystem::canonical(other).string());
    EXPECT_EQ(second["token"], "token");
    // The entry must vanish altogether, so the old server has to be reaped as well as killed; a
    // zombie would keep it.
    EXPECT_TRUE(eventually([&] {
        return !std::filesystem::exists("/proc/" + std::to_string(first["pid"].get<int>()));
    })) << "the server at the old workspace ended";
    EXPECT_EQ(MUST(harness.call("jupyter_status"))["running"], true);
}

TEST_F(JupyterServerTest, the_stop_at_exit_ends_the_server_and_runs_twice_harmlessly) {
    install_server(env(), ServerMeta{pick_free_port(), "token"});
    ASSERT_TRUE(harness.call("start_jupyter"));
    ASSERT_TRUE(wait_for_starts(1));
    auto const pid = starts()[0]["pid"].get<pid_t>();

    // Both events arrive in one shutdown, so the second one finds the server already stopped.
    for (auto event : {platform::RunEvent::ExitRequested, platform::RunEvent::Exit})
        handle_run_event(harness.app(), event);

    // Checked without polling: the server must be gone by the time the handlers return.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid))) << "killed and reaped";
    EXPECT_EQ(MUST(harness.call("jupyter_status"))["running"], false);
    // The pid file outlives the stop, so its number may later belong to another process, the case
    // the clean-up test plays with /bin/sleep.
    EXPECT_EQ(testing::read_text(jupyter_env_dir(env()) / "jupyter.pid"), std::to_string(pid));
}

// A workspace someone else made: a module named like one a kernel imports at start, R start files,
// and agent settings for the user to trust it for.
TEST_F(JupyterServerTest, kernels_run_nothing_of_an_untrusted_workspace_until_it_is_trusted) {
    testing::TempDir const home;
    EnvOverride const home_variable("HOME", home.path().string());
    // Either variable, inherited from the developer's shell, would hide what is tested:
    // R_PROFILE_USER makes R read another file than the workspace's .Rprofile, and PYTHONSAFEPATH
    // keeps the working directory off Python's module path.
    EnvOverride const profile("R_PROFILE_USER", std::nullopt);
    EnvOverride const python_path("PYTHONSAFEPATH", std::nullopt);
    auto const kernels_started = harness.root() / "kernels-started";
    EnvOverride const kernels("TAMSU_FAKE_JUPYTER_KERNEL_STARTS", kernels_started.string());
    auto const workspace = MUST(active_workspace_dir(env()));
    auto const marker = harness.root() / "marker";
    testing::write_text(workspace / "json.py", "open('" + marker.string() + "', 'a').write('python ')\n");
    testing::write_text(workspace / ".Rprofile",
                        "cat('r ', file = '" + marker.string() + "', append = TRUE)\n");
    testing::write_text(workspace / "opencode.json", R"({"mcp":{"db":{"type":"local","command":["true"]}}})");
    install_server(env(), ServerMeta{pick_free_port(), "token"});
    // Removes the old record so that it cannot end the wait, and stops the server because a
    // running one would not be started again. The 1200 attempts allow about a minute for real
    // kernels to come up.
    auto const start_kernels = [&] {
        std::filesystem::remove(kernels_started);
        stop_jupyter(state());
        EXPECT_TRUE(harness.call("start_jupyter"));
        return eventually(
            [&] {
                return std::filesystem::exists(kernels_started) &&
                       testing::read_text(kernels_started) == "started";
            },
            1200);
    };

    // The wait has to succeed first: a missing marker means something only once the kernels have
    // started.
    ASSERT_TRUE(start_kernels());
    EXPECT_FALSE(std::filesystem::exists(marker)) << testing::read_text(marker);

    ASSERT_TRUE(trust_folder(env(), workspace));
    ASSERT_TRUE(start_kernels());
    // Both files append to the marker, so this exact text also shows that the untrusted run added
    // nothing and that each ran once, Python first.
    EXPECT_EQ(testing::read_text(marker), "python r ");
}

} // namespace
} // namespace tamsu
