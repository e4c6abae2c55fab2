/*
 * Checks how the text printed by a machine becomes a ComputeProbe, how that becomes JSON, and what
 * compute_probe does over a real ssh connection. The parsing tests work on literal output. The
 * loopback tests start an sshd and reach it through an ssh client that uses the server's client
 * configuration. They look at the returned probe and also at the machines file, since a probe can
 * change stored data.
 */
#include "core/compute/machine_probe.h"
#include "core/environment/runtime_paths.h"
#include "tests/support/loopback_sshd.h"
#include "tests/support/temp_dir.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(MachineProbe, output_lines_fill_the_fields_they_name) {
    // The first line ends in CR LF and the SLURM value has blanks around it; neither may reach the
    // stored text. The last two lines have an unknown key and a lower-case one, and both are
    // ignored.
    ComputeProbe const probe =
        parse_probe_output("OS Linux 6.1.0-18-amd64\r\n"
                           "CORES 64\n"
                           "LOAD 0.52\n"
                           "MEMTOTAL 270000000000\n"
                           "MEMAVAIL +1000\n"
                           "DISKTOTAL 18446744073709551616\n"
                           "DISKFREE 12,5\n"
                           "SLURM  slurm 23.02.7  \n"
                           "GPU NVIDIA A100-SXM4-80GB, 81920, 1024, 37\n"
                           "GPU Tesla, V100, 16160, 0, 0\n"
                           "GPU NVIDIA H100, 81559, 12, n/a\n"
                           "GPU NVIDIA-SMI has failed because it couldn't communicate\n"
                           "UNKNOWN key\n"
                           "os lower case key\n");
    EXPECT_EQ(probe.os, "Linux 6.1.0-18-amd64");
    EXPECT_EQ(probe.cores, 64u);
    EXPECT_EQ(probe.load1, 0.52f);
    EXPECT_EQ(probe.mem_total_bytes, 270000000000u);
    EXPECT_EQ(probe.mem_avail_bytes, 1000u);
    // 18446744073709551616 is 2 to the power 64, one more than 64 bits can hold, so the field
    // stays empty instead of wrapping to 0. The value 12,5 is not a whole number and is dropped as
    // well.
    EXPECT_EQ(probe.disk_total_bytes, std::nullopt);
    EXPECT_EQ(probe.disk_free_bytes, std::nullopt);
    EXPECT_EQ(probe.slurm, "slurm 23.02.7");
    // Of the four GPU lines two survive. A comma inside the name makes five parts instead of four,
    // and the failure message has no commas at all. The line whose last part is n/a is kept, with
    // 0 percent.
    ASSERT_EQ(probe.gpus.size(), 2u);
    EXPECT_EQ(probe.gpus[0].name, "NVIDIA A100-SXM4-80GB");
    EXPECT_EQ(probe.gpus[0].mem_total_mib, 81920u);
    EXPECT_EQ(probe.gpus[0].mem_used_mib, 1024u);
    EXPECT_EQ(probe.gpus[0].util_pct, 37u);
    EXPECT_EQ(probe.gpus[1].name, "NVIDIA H100");
    EXPECT_EQ(probe.gpus[1].util_pct, 0u);
}

TEST(MachineProbe, empty_values_are_skipped_and_later_lines_win) {
    ComputeProbe const probe = parse_probe_output("CORES \nSLURM\nOS   \nCORES 8\nCORES -8\nLOAD nan\n");
    // The value 8 is followed by -8, which leaves no value: a later line wins even when its number
    // is not usable.
    EXPECT_EQ(probe.cores, std::nullopt);
    EXPECT_EQ(probe.slurm, std::nullopt);
    EXPECT_EQ(probe.os, std::nullopt);
    ASSERT_TRUE(probe.load1.has_value());
    // NaN differs from itself, so an equality check could not confirm it.
    EXPECT_TRUE(std::isnan(*probe.load1));
}

TEST(MachineProbe, what_a_machine_prints_is_kept_to_a_bound) {
    std::string output = "OS " + std::string(100000, 'x') + "\nSLURM " + std::string(300, 's') + "\n";
    // A thousand GPU lines with names of 1000 letters go in, and 64 entries with names of 256
    // letters come out, so the probe does not grow with the output.
    for (int index = 0; index < 1000; ++index)
        output += "GPU " + std::string(1000, 'g') + ", 1, 2, 3\n";
    ComputeProbe const probe = parse_probe_output(output);
    EXPECT_EQ(probe.os, std::string(256, 'x'));
    EXPECT_EQ(probe.slurm, std::string(256, 's'));
    ASSERT_EQ(probe.gpus.size(), 64u);
    EXPECT_EQ(probe.gpus[0].name, std::string(256, 'g'));
}

TEST(MachineProbe, the_answer_has_its_twelve_keys_and_a_short_load) {
    ComputeProbe probe = parse_probe_output("LOAD 0.52\nGPU A, 1, 2, 3\n");
    probe.reachable = true;
    // The load is a float. Widened to a double it would print as 0.5199999809265137, so the short
    // text has to come from the float's own precision. Fields without a value are written as null,
    // not left out.
    EXPECT_EQ(
        to_compact_json(probe_json(probe)),
        "{\"reachable\":true,\"message\":null,\"needs_sign_in\":false,\"os\":null,\"cores\":null,\"load1\":0."
        "52,"
        "\"mem_total_bytes\":null,\"mem_avail_bytes\":null,\"disk_total_bytes\":null,\"disk_free_bytes\":"
        "null,"
        "\"gpus\":[{\"name\":\"A\",\"mem_total_mib\":1,\"mem_used_mib\":2,\"util_pct\":3}],\"slurm\":null}");
    // JSON has no infinity, so such a load is written as null.
    probe.load1 = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(probe_json(probe)["load1"].is_null());
}

// Gives each test a documents folder, an active workspace and its own sshd. Members are built in
// the order they are declared and before the constructor body runs, so m_env can use m_dir, and
// the body can write the workspace path into the runtime folder of m_env.
class MachineProbeOnLoopback : public ::testing::Test {
  protected:
    MachineProbeOnLoopback() {
        std::filesystem::create_directories(m_dir / "Documents" / "Tamsu" / ".veyra");
        std::filesystem::create_directories(m_dir / "work");
        testing::write_text(runtime_dir(*m_env) / "active-workspace.txt", (m_dir / "work").string());
    }

    // The -F option makes ssh read this configuration in place of the user's own.
    SshClient client() const { return SshClient{"/usr/bin/ssh", {"-F", m_server.client_config().string()}}; }
    std::filesystem::path machines_file() const {
        return m_dir / "Documents" / "Tamsu" / ".veyra" / "compute.json";
    }
    std::filesystem::path workspace_copy() const { return m_dir / "work" / ".veyra" / "compute.json"; }

    testing::TempDir m_dir;
    EnvState m_env = new_app_env(m_dir / "app", m_dir / "resources", m_dir / "Documents", "0");
    testing::TempDir m_fakes;
    // The fakes folder comes first in the remote search path, so the slurm version found is the
    // fixed one the tests expect, whatever the machine has installed.
    testing::LoopbackSshd m_server{std::string(TAMSU_FAKES_DIR) + "/slurm:/usr/local/bin:/usr/bin:/bin"};
};

TEST_F(MachineProbeOnLoopback, a_reached_machine_is_described_and_its_caps_stored) {
    // A probe does not add a machine to the list, so the host has to be listed first for its caps
    // to be stored.
    ASSERT_TRUE(add_compute_machine(*m_env, "127.0.0.1", "loopback"));
    auto const probe = compute_probe(*m_env, "127.0.0.1", client());
    ASSERT_TRUE(probe) << probe.error().text();
    EXPECT_TRUE(probe->reachable);
    EXPECT_EQ(probe->message, std::nullopt);
    EXPECT_THAT(probe->os.value_or(""), StartsWith("Linux "));
    EXPECT_GE(probe->cores.value_or(0), 1u);
    EXPECT_GT(probe->mem_total_bytes.value_or(0), 0u);
    EXPECT_GT(probe->disk_total_bytes.value_or(0), 0u);
    EXPECT_EQ(probe->slurm, "slurm 23.02.7");
    EXPECT_TRUE(probe->gpus.empty());

    auto const machines = read_machines_file(*m_env).value();
    ASSERT_EQ(machines.size(), 1u);
    ASSERT_TRUE(machines[0].caps);
    EXPECT_EQ(machines[0].caps->cores, probe->cores);
    EXPECT_EQ(machines[0].caps->slurm, "slurm 23.02.7");
    EXPECT_EQ(testing::read_text(workspace_copy()), testing::read_text(machines_file()));
}

TEST_F(MachineProbeOnLoopback, unreachable_machines_are_answers_with_a_message) {
    struct Case {
        char const* host;
        char const* message;
        bool needs_sign_in;
    };
    Case const cases[] = {
        {"stranger",
         "host key not verified \u2014 run `ssh stranger` once in your terminal to check and accept its "
         "fingerprint, then retry",
         false},
        {"nokey", "this machine asks for a password or a one-time code", true},
    };
    for (Case const& each : cases) {
        auto const probe = compute_probe(*m_env, each.host, client());
        // A machine that cannot be reached is a value with a message, not an error. The flag
        // needs_sign_in is set for the host that wants a password and not for the one with an
        // unverified key.
        ASSERT_TRUE(probe) << each.host;
        EXPECT_FALSE(probe->reachable) << each.host;
        EXPECT_EQ(probe->message, each.message) << each.host;
        EXPECT_EQ(probe->needs_sign_in, each.needs_sign_in) << each.host;
        EXPECT_EQ(probe->cores, std::nullopt);
    }
    auto const refused = compute_probe(*m_env, "nowhere", client());
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->reachable);
    EXPECT_THAT(refused->message.value_or(""), HasSubstr("Connection refused"));
    // Failed probes have nothing to store, so the machines file must not have come into being.
    EXPECT_FALSE(std::filesystem::exists(machines_file()));
}

TEST_F(MachineProbeOnLoopback, an_unlisted_machine_is_probed_without_being_added) {
    testing::write_text(machines_file(), "{\"machines\":[]}");
    auto const probe = compute_probe(*m_env, "127.0.0.1", client());
    ASSERT_TRUE(probe);
    EXPECT_TRUE(probe->reachable);
    EXPECT_EQ(testing::read_text(machines_file()), "{\"machines\":[]}");
    // The test wrote the machines file alone, so this copy was made during the probe.
    EXPECT_EQ(testing::read_text(workspace_copy()), "{\"machines\":[]}");
}

// The script runs under sh whatever the machine's login shell; a shell that cannot start it leaves
// the machine not probed, with what the shell said, and its stored picture as it was.
TEST(MachineProbeOnLoopbackShells, the_login_shell_never_reads_the_script_and_its_refusal_is_said) {
    struct Case {
        char const* what;
        std::string remote_path;
        std::optional<std::string> login_shell;
        bool probed;
        std::string said;
    };
    Case const cases[] = {
        {"a C shell", "/usr/local/bin:/usr/bin:/bin", "/usr/bin/tcsh", true, ""},
        {"no sh to run", "/nowhere", std::nullopt, false, "sh: command not found"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir dir;
        EnvState const env = new_app_env(dir / "app", dir / "resources", dir / "Documents", "0");
        std::filesystem::create_directories(dir / "Documents" / "Tamsu" / ".veyra");
        testing::LoopbackSshd const server(c.remote_path, {}, c.login_shell);
        ASSERT_TRUE(add_compute_machine(*env, "127.0.0.1", "loopback"));
        // Taken after the machine is added and before the probe, so a later difference can come
        // from the probe alone.
        auto const machines_before =
            testing::read_text(dir / "Documents" / "Tamsu" / ".veyra" / "compute.json");

        auto const probe = compute_probe(*env, "127.0.0.1",
                                         SshClient{"/usr/bin/ssh", {"-F", server.client_config().string()}});

        ASSERT_TRUE(probe) << probe.error().text();
        EXPECT_EQ(probe->reachable, c.probed);
        if (c.probed) {
            EXPECT_EQ(probe->message, std::nullopt);
            EXPECT_THAT(probe->os.value_or(""), StartsWith("Linux "));
            EXPECT_GE(probe->cores.value_or(0), 1u);
        } else {
            EXPECT_THAT(probe->message.value_or(""), HasSubstr(c.said));
            EXPECT_EQ(probe->os, std::nullopt);
            EXPECT_EQ(testing::read_text(dir / "Documents" / "Tamsu" / ".veyra" / "compute.json"),
                      machines_before);
        }
    }
}

} // namespace
} // namespace tamsu
