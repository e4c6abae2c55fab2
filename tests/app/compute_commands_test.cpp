/*
 * Calls the compute commands by name through CommandHarness and checks their JSON answers, error
 * texts and emitted events. The surroundings are controlled: HOME is a temporary folder, PATH
 * leads to fake programs where a test needs them, and a loopback ssh server plays the remote
 * machine. Some tests reach into the managed states to set up a situation or read a process id,
 * and hold the state's lock only for that short step. The stop sequence is run directly to see
 * what an exit leaves behind.
 */
#include "app/compute/awake_hold.h"
#include "app/compute/ssh_sessions.h"
#include "app/managed_states.h"
#include "app/stop_sequence.h"
#include "tests/support/command_harness.h"
#include "tests/support/env_override.h"
#include "tests/support/event_recorder.h"
#include "tests/support/loopback_sshd.h"
#include "tests/support/temp_dir.h"

#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::CommandHarness;
using testing::EnvOverride;
using testing::EventRecorder;
using ::testing::HasSubstr;

// The result is a folder to put on PATH, not the path of a program.
std::string fakes(char const* name) {
    return std::string(TAMSU_FAKES_DIR) + "/" + name;
}

class ComputeCommands : public ::testing::Test {
  protected:
    ComputeCommands() { harness.app().attach_shell(&recorder); }

    fs::path base_data() const { return harness.root() / "Documents" / "Tamsu" / ".veyra"; }

    testing::TempDir home;
    // Declaration order matters: the folder must exist before its path is read, and HOME must be
    // set before the harness is built.
    EnvOverride home_override{"HOME", home.path().string()};
    CommandHarness harness;
    EventRecorder recorder;
};

TEST_F(ComputeCommands, machines_are_added_listed_removed_and_carried_into_a_new_workspace) {
    ASSERT_TRUE(harness.call("add_compute_machine", {{"host", "alice@login"}, {"label", "Login"}}));
    ASSERT_TRUE(harness.call("add_compute_machine", {{"host", "box"}, {"label", nullptr}}));
    // A host that starts with a hyphen would be taken by ssh as an option, so it is refused before
    // it can reach a command line.
    EXPECT_EQ(harness.call("add_compute_machine", {{"host", "-oProxyCommand=x"}}).error().text(),
              "invalid host");
    // Machines are listed in the order they were added, and `caps` stays null until a probe fills
    // it in.
    EXPECT_EQ(
        harness.call("compute_machines").value(),
        Json::parse(
            R"([{"host":"alice@login","label":"Login","caps":null},{"host":"box","label":null,"caps":null}])"));
    ASSERT_TRUE(harness.call("remove_compute_machine", {{"host", "box"}}));

    fs::path const workspace = harness.root() / "elsewhere";
    fs::create_directories(workspace);
    ASSERT_TRUE(harness.call("set_workspace", {{"path", workspace.string()}}));
    // Switching the workspace copies the list into it, and the next addition reaches that copy as
    // well.
    EXPECT_EQ(testing::read_text(workspace / ".veyra" / "compute.json"),
              testing::read_text(base_data() / "compute.json"));
    ASSERT_TRUE(harness.call("add_compute_machine", {{"host", "third"}}));
    EXPECT_THAT(testing::read_text(workspace / ".veyra" / "compute.json"), HasSubstr("third"));

    // The base file is still the one that is read after the switch: breaking it makes the listing
    // fail although the workspace's copy is intact. The failure is reported and not passed off as
    // an empty list.
    testing::write_text(base_data() / "compute.json", "{broken");
    auto const listed = harness.call("compute_machines");
    ASSERT_FALSE(listed);
    EXPECT_THAT(listed.error().text(), HasSubstr("does not hold a valid list of machines"));
}

TEST_F(ComputeCommands, ssh_hosts_come_from_the_users_config) {
    // `gpu-*` is a pattern and not a host one could connect to, and `forge`, whose user is `git`,
    // is left out too. Only `hpc` remains.
    testing::write_text(home / ".ssh" / "config",
                        "Host hpc gpu-*\n  HostName hpc.example.org\nHost forge\n  User git\n");
    EXPECT_EQ(harness.call("list_ssh_hosts").value(), Json::parse(R"(["hpc"])"));
}

TEST_F(ComputeCommands, sign_in_sessions_are_not_offered_and_answer_consistently) {
    EXPECT_EQ(harness.call("ssh_sharing_supported").value(), false);
    // The host is checked before the platform: a bad name gets its own error even where sharing is
    // not available.
    EXPECT_EQ(harness.call("ssh_connect", {{"host", "-x"}}).error().text(), "invalid host");
    EXPECT_EQ(harness.call("ssh_connect", {{"host", "alice@login"}}).error().text(),
              "connection sharing is not available on this platform");
    EXPECT_EQ(harness.call("ssh_sessions").value(), Json::array());
    EXPECT_EQ(harness.call("ssh_answer", {{"host", "login"}, {"secret", "hunter2"}}).error().text(),
              "no sign-in is in progress");
    EXPECT_TRUE(recorder.events().empty());
    // Disconnecting a host without a session succeeds and still sends the full list, here an empty
    // one. The refused calls before it sent no event.
    EXPECT_EQ(harness.call("ssh_disconnect", {{"host", "login"}}).value(), nullptr);
    ASSERT_EQ(recorder.events().size(), 1u);
    EXPECT_EQ(recorder.events()[0].name, "ssh:state");
    EXPECT_EQ(recorder.events()[0].payload, Json::array());
}

TEST_F(ComputeCommands, a_sign_in_answer_goes_only_to_its_session_and_sessions_list_by_host_bytes) {
    SshState& state = *harness.app().states().get<SshState>();
    // The pipe takes the place of a session's input, so the test can read back exactly what
    // ssh_answer writes.
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    UniqueFd const reader(pipe_ends[0]);
    {
        // The guard ends with this block. If it were still held during the calls below, a command
        // that takes the same lock on this thread would never get it.
        std::lock_guard const guard(state.lock);
        // The hosts are inserted as `b`, `ab`, `a` and expected as `a`, `ab`, `b`: compared by
        // bytes, a prefix comes before the longer name.
        state.sessions["b"].status = "waiting";
        state.sessions["ab"].status = "waiting";
        SshSession& waiting = state.sessions["a"];
        waiting.status = "waiting";
        waiting.prompt = "Password:";
        waiting.notice = "Duo push sent";
        // The session now owns the write end and `reader` the other, so neither is closed by hand.
        waiting.input = UniqueFd(pipe_ends[1]);
    }
    ASSERT_TRUE(harness.call("ssh_answer", {{"host", "a"}, {"secret", "hunter2"}}));
    char received[16] = {};
    // Seven characters of the secret and a carriage return, which is what the Enter key sends on a
    // terminal, make eight bytes.
    ASSERT_EQ(::read(reader.get(), received, sizeof received), 8);
    EXPECT_EQ(std::string(received, 8), "hunter2\r");
    // The answer moves its session from `waiting` to `connecting` and clears the prompt, but keeps
    // the notice. The other two sessions do not change.
    Json const expected = Json::parse(R"([
        {"host":"a","status":"connecting","prompt":null,"notice":"Duo push sent","error":null},
        {"host":"ab","status":"waiting","prompt":null,"notice":null,"error":null},
        {"host":"b","status":"waiting","prompt":null,"notice":null,"error":null}])");
    EXPECT_EQ(harness.call("ssh_sessions").value(), expected);
    ASSERT_EQ(recorder.events().size(), 1u);
    EXPECT_EQ(recorder.events()[0].payload, expected);
    // The event goes to the shell, so the secret must not appear anywhere in it.
    EXPECT_EQ(recorder.events()[0].payload.dump().find("hunter2"), std::string::npos);

    // The exit steps drop the sessions without sending another event; the count stays at one.
    run_stop_sequence(harness.app(), exit_stop_steps());
    EXPECT_EQ(harness.call("ssh_sessions").value(), Json::array());
    EXPECT_EQ(recorder.events().size(), 1u);
}

TEST_F(ComputeCommands, the_keep_awake_hold_is_a_child_that_ends_when_released_or_at_exit) {
    testing::TempDir log;
    EnvOverride path{"PATH", fakes("systemd-inhibit") + ":/usr/bin:/bin"};
    EnvOverride inhibit_log{"TAMSU_FAKE_INHIBIT_LOG", (log / "args").string()};
    EXPECT_EQ(harness.call("awake_hold", {{"on", false}}).value(), false);
    EXPECT_EQ(harness.call("awake_hold", {{"on", true}}).value(), true);
    EXPECT_EQ(harness.call("awake_hold", {{"on", true}}).value(), true);
    EXPECT_EQ(harness.call("awake_active").value(), true);
    // systemd-inhibit keeps its lock while the command it wraps is running. `sleep infinity` does
    // not end by itself, so the hold lasts until the child is stopped.
    EXPECT_EQ(testing::read_text(log / "args"),
              "--what=idle:sleep\n--who=Tamsu\n--why=Keeping the machine awake for "
              "running work\n--mode=block\nsleep\ninfinity\n");
    EXPECT_EQ(harness.call("awake_hold", {{"on", false}}).value(), false);
    EXPECT_EQ(harness.call("awake_active").value(), false);

    ASSERT_EQ(harness.call("awake_hold", {{"on", true}}).value(), true);
    AwakeState& state = *harness.app().states().get<AwakeState>();
    pid_t held = 0;
    {
        auto slot = state.slot.lock();
        // The slot holds a value only while the hold is on, which the assertion above makes sure
        // of. The id is copied out so that the lock is free again before the stop sequence runs.
        held = (**slot)->pid();
    }
    run_stop_sequence(harness.app(), exit_stop_steps());
    EXPECT_EQ(harness.call("awake_active").value(), false);
    // Signal 0 delivers nothing and only asks whether the process exists. An ended child that
    // nobody has waited for would still be found, so this also shows that it was reaped.
    EXPECT_NE(::kill(held, 0), 0);
    // Stopping again with nothing held must do no harm.
    run_stop_sequence(harness.app(), exit_stop_steps());
    EXPECT_FALSE(harness.call("awake_hold", {{"on", "yes"}}));
}

TEST_F(ComputeCommands, the_keep_awake_hold_reports_a_missing_or_failing_inhibitor) {
    {
        EnvOverride path{"PATH", "/nonexistent"};
        EXPECT_EQ(harness.call("awake_hold", {{"on", true}}).error().text(),
                  "keeping the machine awake needs systemd-inhibit");
    }
    testing::TempDir bin;
    // This program can be started but exits at once, so a successful start is not enough for the
    // command to answer true. Its stderr text is not part of the error, only the exit status is.
    testing::write_text(bin / "systemd-inhibit", "#!/bin/sh\necho 'Failed to connect to bus' >&2\nexit 1\n");
    // A script needs the execute bit before it can be started through PATH.
    fs::permissions(bin / "systemd-inhibit", fs::perms::owner_all);
    EnvOverride path{"PATH", bin.path().string() + ":/usr/bin:/bin"};
    EXPECT_EQ(harness.call("awake_hold", {{"on", true}}).error().text(),
              "could not keep the machine awake: systemd-inhibit exited with status 1");
    EXPECT_EQ(harness.call("awake_active").value(), false);
}

TEST_F(ComputeCommands, a_poisoned_keep_awake_state_refuses_and_reads_as_inactive) {
    AwakeState& state = *harness.app().states().get<AwakeState>();
    try {
        // The exception destroys the guard during unwinding, and that marks the state as poisoned.
        // From then on even a release is refused, while the query answers false without an error.
        auto slot = state.slot.lock();
        throw std::runtime_error("failed inside");
    } catch (std::runtime_error const&) {
    }
    EXPECT_EQ(harness.call("awake_hold", {{"on", false}}).error().text(), "awake state poisoned");
    EXPECT_EQ(harness.call("awake_active").value(), false);
    // Called directly on the poisoned state, this must return without throwing, or the test fails.
    stop_awake_hold(state);
}

TEST_F(ComputeCommands, modal_status_reports_install_and_credentials) {
    struct Case {
        char const* name;
        std::optional<std::string> path;
        std::optional<std::string> status;
        std::optional<std::string> token;
        // False leaves HOME unset, so in the two token cases no credentials file can be found and
        // the token alone decides.
        bool home;
        bool toml_file;
        bool toml_folder;
        char const* expected;
    };
    std::string const with_modal = fakes("modal") + ":/usr/bin:/bin";
    // A token does not count without a working program: `missing` and `failing` both have one and
    // still answer as not installed. With the program present, a token of blanks is treated as no
    // token, and `.modal.toml` counts as a file but not as a folder.
    Case const cases[] = {
        {"missing", "/usr/bin:/bin", std::nullopt, "tok", true, false, false,
         R"({"installed":false,"version":null,"authenticated":false,"hint":"Modal not found — install it (`pip install modal`) then run `modal token new` in your terminal."})"},
        {"failing", with_modal, "1", "tok", true, false, false,
         R"({"installed":false,"version":null,"authenticated":false,"hint":"Modal not found — install it (`pip install modal`) then run `modal token new` in your terminal."})"},
        {"token", with_modal, std::nullopt, "ak-123", false, false, false,
         R"({"installed":true,"version":"modal client version: 0.64.1","authenticated":true,"hint":null})"},
        {"blank token", with_modal, std::nullopt, "  ", false, false, false,
         R"({"installed":true,"version":"modal client version: 0.64.1","authenticated":false,"hint":"Modal is installed but not authenticated — run `modal token new` in your terminal."})"},
        {"file", with_modal, std::nullopt, std::nullopt, true, true, false,
         R"({"installed":true,"version":"modal client version: 0.64.1","authenticated":true,"hint":null})"},
        {"folder", with_modal, std::nullopt, std::nullopt, true, false, true,
         R"({"installed":true,"version":"modal client version: 0.64.1","authenticated":false,"hint":"Modal is installed but not authenticated — run `modal token new` in your terminal."})"},
    };
    for (Case const& each : cases) {
        testing::TempDir modal_home;
        if (each.toml_file)
            testing::write_text(modal_home / ".modal.toml", "[default]\n");
        if (each.toml_folder)
            fs::create_directories(modal_home / ".modal.toml");
        EnvOverride path{"PATH", each.path};
        EnvOverride version{"TAMSU_FAKE_MODAL_VERSION", "modal client version: 0.64.1"};
        EnvOverride status{"TAMSU_FAKE_MODAL_STATUS", each.status};
        EnvOverride token{"MODAL_TOKEN_ID", each.token};
        EnvOverride home_dir{"HOME", each.home ? std::optional(modal_home.path().string()) : std::nullopt};
        EXPECT_EQ(harness.call("modal_status").value(), Json::parse(each.expected)) << each.name;
    }
}

TEST_F(ComputeCommands, the_status_bar_groups_a_terminal_and_lists_our_ports) {
    // A fixed shell keeps the test independent of the one set for the user who runs it.
    EnvOverride shell{"SHELL", "/bin/bash"};
    ASSERT_TRUE(harness.call("terminal_open", {{"id", "t1"}, {"cwd", nullptr}, {"cols", 80}, {"rows", 24}}));
    auto const resources = harness.call("system_resources");
    ASSERT_TRUE(resources) << resources.error().text();
    EXPECT_GE((*resources)["processCount"].get<std::uint64_t>(), 2u);
    bool terminal_group = false;
    for (Json const& group : (*resources)["groups"])
        if (group["kind"] == "terminal" && group["id"] == "t1")
            terminal_group = true;
    EXPECT_TRUE(terminal_group) << resources->dump();
    ASSERT_TRUE(harness.call("terminal_close", {{"id", "t1"}}));

    UniqueFd const listener(::socket(AF_INET, SOCK_STREAM, 0));
    // The port stays zero, which lets the system pick a free one; getsockname then reads back the
    // number to look for.
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    ASSERT_EQ(::listen(listener.get(), 1), 0);
    socklen_t size = sizeof where;
    ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&where), &size);
    auto const ports = harness.call("listening_ports");
    ASSERT_TRUE(ports) << ports.error().text();
    bool found = false;
    for (Json const& row : *ports)
        if (row["port"] == ntohs(where.sin_port)) {
            found = true;
            // The test process holds the listening socket itself, so its own id is expected, and a
            // loopback address is not public.
            EXPECT_EQ(row["pid"], ::getpid());
            EXPECT_EQ(row["public"], false);
        }
    EXPECT_TRUE(found) << ports->dump();

    // Without tools on PATH both commands fail with the same opening words, since the port list
    // needs the process list as well.
    EnvOverride no_tools{"PATH", "/nonexistent"};
    EXPECT_THAT(harness.call("system_resources").error().text(),
                ::testing::StartsWith("could not read the process list: "));
    EXPECT_THAT(harness.call("listening_ports").error().text(),
                ::testing::StartsWith("could not read the process list: "));
}

TEST_F(ComputeCommands, a_probe_and_the_jobs_go_through_the_ssh_on_path) {
    testing::TempDir slurm;
    // The first PATH is the one for commands on the server side, where the fake Slurm tools are
    // found. The override below is for this process and puts the matching ssh client first.
    testing::LoopbackSshd server(fakes("slurm") + ":/usr/bin:/bin",
                                 {{"TAMSU_FAKE_SLURM_DIR", slurm.path().string()}});
    EnvOverride path{"PATH", server.client_bin().string() + ":/usr/bin:/bin"};
    // The fields are id, state, time, partition and name, in the order in which they appear in the
    // parsed job below.
    testing::write_text(slurm / "squeue.out", "7|RUNNING|0:01|debug|hello\n");
    ASSERT_TRUE(harness.call("add_compute_machine", {{"host", "127.0.0.1"}}));
    auto const probe = harness.call("compute_probe", {{"host", "127.0.0.1"}});
    ASSERT_TRUE(probe) << probe.error().text();
    EXPECT_EQ((*probe)["reachable"], true);
    EXPECT_EQ((*probe)["slurm"], "slurm 23.02.7");
    // The probe stores what it found with the machine, so the listing shows it without another
    // connection.
    EXPECT_EQ(harness.call("compute_machines").value()[0]["caps"]["slurm"], "slurm 23.02.7");
    EXPECT_EQ(
        harness.call("compute_jobs", {{"host", "127.0.0.1"}}).value(),
        Json::parse(R"([{"id":"7","state":"RUNNING","time":"0:01","partition":"debug","name":"hello"}])"));
    EXPECT_EQ(harness.call("compute_cancel", {{"host", "127.0.0.1"}, {"jobId", "7"}}).value(), nullptr);
    // A job id with a space could reach the remote shell as two words, so it is refused.
    EXPECT_EQ(harness.call("compute_cancel", {{"host", "127.0.0.1"}, {"jobId", "7 8"}}).error().text(),
              "invalid job id");
    EXPECT_EQ(harness.call("compute_probe", {{"host", "-oX"}}).error().text(), "invalid host");
}

} // namespace
} // namespace tamsu
