/*
 * Checks how squeue text becomes job records, which job ids are accepted, and how listing and
 * cancelling behave through a real ssh client against a loopback server. The connected tests steer
 * fake Slurm commands through files in one temporary directory. A test writes what a command
 * should print or return, makes the call, then checks the result or reads back the arguments the
 * command received.
 */
#include "core/compute/slurm_jobs.h"
#include "tests/support/loopback_sshd.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A line is split at its first four bars and the fifth field takes the rest, so "train|model|v2"
// stays one name. Four bars with nothing after them give an empty name; with three bars the line
// is dropped. Blanks and the carriage return around fields are trimmed.
TEST(SlurmJobs, queue_lines_keep_bars_in_names_and_drop_short_lines) {
    EXPECT_THAT(parse_squeue_output(" 4242|RUNNING|1:02:03|gpu|train|model|v2 \r\n"
                                    "\n   \n"
                                    "17_[1-3]|PENDING|0:00|cpu|\n"
                                    "1|RUNNING|0:01|three bars only\n"
                                    "9 | COMPLETING | 5:00 | long | sweep \n"),
                ElementsAre(ComputeJob{"4242", "RUNNING", "1:02:03", "gpu", "train|model|v2"},
                            ComputeJob{"17_[1-3]", "PENDING", "0:00", "cpu", ""},
                            ComputeJob{"9", "COMPLETING", "5:00", "long", "sweep"}));
    EXPECT_THAT(parse_squeue_output(""), IsEmpty());
}

// The last case is a digit outside ASCII, so a digit test that follows Unicode or the locale would
// be too wide here.
TEST(SlurmJobs, job_ids_admit_array_and_list_forms_only) {
    struct Case {
        char const* id;
        bool valid;
    };
    Case const cases[] = {
        {"4242", true},   {"17_[1-3]", true},   {"1,2,3", true},   {"5%2+1", true},
        {"", false},      {"12;rm -rf", false}, {"1 2", false},    {"'1'", false},
        {"$(id)", false}, {"abc", false},       {"\u0661", false},
    };
    for (Case const& each : cases)
        EXPECT_EQ(is_valid_job_id(each.id), each.valid) << each.id;
}

// Host and id are both bad, so the error text reveals which check comes first.
TEST(SlurmJobs, a_bad_job_id_is_refused_before_the_host_is_looked_at) {
    auto const refused = compute_cancel("-bad host", "1;reboot");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "invalid job id");
}

class SlurmJobsOnLoopback : public ::testing::Test {
  protected:
    SshClient client() const { return SshClient{"/usr/bin/ssh", {"-F", m_server.client_config().string()}}; }

    // Must stay declared before m_server: members are built in declaration order, and the server's
    // environment takes this directory's path.
    testing::TempDir m_slurm;
    testing::LoopbackSshd m_server{std::string(TAMSU_FAKES_DIR) + "/slurm:/usr/bin:/bin",
                                   {{"TAMSU_FAKE_SLURM_DIR", m_slurm.path().string()}}};
};

TEST_F(SlurmJobsOnLoopback, jobs_are_listed_for_the_remote_user) {
    testing::write_text(m_slurm / "squeue.out", "101|RUNNING|0:10|gpu|fit\n102|PENDING|0:00|gpu|fit|b\n");
    auto const jobs = compute_jobs("127.0.0.1", client());
    ASSERT_TRUE(jobs) << jobs.error().text();
    EXPECT_THAT(*jobs, ElementsAre(ComputeJob{"101", "RUNNING", "0:10", "gpu", "fit"},
                                   ComputeJob{"102", "PENDING", "0:00", "gpu", "fit|b"}));
    // The fake command records one argument per line. The format string asks for the fields in the
    // order ComputeJob holds them, with the name last because it may contain bars.
    std::string const user = getpwuid(::getuid())->pw_name;
    EXPECT_EQ(testing::read_text(m_slurm / "squeue.args"), "-u\n" + user + "\n-h\n-o\n%i|%T|%M|%P|%j\n");
}

TEST_F(SlurmJobsOnLoopback, failures_report_the_last_error_line) {
    testing::write_text(m_slurm / "squeue.err",
                        "squeue: error: slurm_load_jobs\nsqueue: error: no controller\n\n");
    testing::write_text(m_slurm / "squeue.status", "1");
    auto const failed = compute_jobs("127.0.0.1", client());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "squeue: error: no controller");

    // squeue.status still holds "1" from above, so the command fails again, now without a message,
    // and the fallback text is used.
    testing::write_text(m_slurm / "squeue.err", "");
    auto const silent = compute_jobs("127.0.0.1", client());
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error().text(), "squeue failed");

    auto const unreachable = compute_jobs("nowhere", client());
    ASSERT_FALSE(unreachable);
    EXPECT_THAT(unreachable.error().text(), ::testing::HasSubstr("Connection refused"));
}

// To a shell, [1-3] is a file name pattern; the recorded argument shows that the id arrives
// unexpanded and without added quotes.
TEST_F(SlurmJobsOnLoopback, a_job_is_cancelled_by_its_literal_id) {
    ASSERT_TRUE(compute_cancel("127.0.0.1", "17_[1-3]", client()));
    EXPECT_EQ(testing::read_text(m_slurm / "scancel.args"), "17_[1-3]\n");

    testing::write_text(m_slurm / "scancel.err",
                        "scancel: error: Kill job error on job id 99: Invalid job id\n");
    auto const refused = compute_cancel("127.0.0.1", "99", client());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "scancel: error: Kill job error on job id 99: Invalid job id");
}

} // namespace
} // namespace tamsu
