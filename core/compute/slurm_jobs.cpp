/*
 * Lists and cancels a user's Slurm jobs by running squeue and scancel on a remote machine over
 * SSH. Both paths turn a non-zero exit into an error made from the last line of stderr, with a
 * fixed text to fall back on. The layout of squeue_command and the splitting in
 * parse_squeue_output() must be changed together.
 */
#include "core/compute/slurm_jobs.h"

#include "core/support/log_lines.h"
#include "core/support/unicode_text.h"

#include <algorithm>

namespace tamsu {

// The job name comes last because it may itself contain a bar. $USER stands in double quotes so
// that the remote shell fills in the name of the account there.
std::string_view const squeue_command = "squeue -u \"$USER\" -h -o '%i|%T|%M|%P|%j'";

// Splits at the first four bars only: "12|RUNNING|1:02|gpu|a|b" gives the partition "gpu" and the
// name "a|b". Lines with fewer bars are skipped, so stray text without them does not become a job.
std::vector<ComputeJob> parse_squeue_output(std::string_view output) {
    std::vector<ComputeJob> jobs;
    for (std::string_view line : log_lines(output)) {
        line = trim_white_space(line);
        if (line.empty())
            continue;
        std::string_view pieces[5];
        std::size_t start = 0;
        bool complete = true;
        for (int index = 0; index < 4; ++index) {
            std::size_t const bar = line.find('|', start);
            if (bar == std::string_view::npos) {
                complete = false;
                break;
            }
            pieces[index] = line.substr(start, bar - start);
            start = bar + 1;
        }
        if (!complete)
            continue;
        pieces[4] = line.substr(start);
        auto const field = [&](int index) { return std::string(trim_white_space(pieces[index])); };
        jobs.push_back(ComputeJob{field(0), field(1), field(2), field(3), field(4)});
    }
    return jobs;
}

Json job_json(ComputeJob const& job) {
    Json object = Json::object();
    object["id"] = job.id;
    object["state"] = job.state;
    object["time"] = job.time;
    object["partition"] = job.partition;
    object["name"] = job.name;
    return object;
}

// Beyond digits this admits the marks of job arrays, such as "123_[1-4%2]". Letters, spaces and
// quotes are refused, and compute_cancel() relies on that when it puts the id in quotes.
bool is_valid_job_id(std::string_view job_id) {
    return !job_id.empty() && std::ranges::all_of(job_id, [](char character) {
        return (character >= '0' && character <= '9') ||
               std::string_view("%+,-[]_").find(character) != std::string_view::npos;
    });
}

Result<std::vector<ComputeJob>> compute_jobs(std::string_view host, SshClient const& client) {
    SshOutput const output = TRY(run_ssh_command(host, squeue_command, client));
    if (output.code != 0)
        return Error(last_stderr_line(output.stderr_text, "squeue failed"));
    return parse_squeue_output(output.stdout_text);
}

Result<void> compute_cancel(std::string_view host, std::string_view job_id, SshClient const& client) {
    // Checked before the command is built, so a refused id never reaches the remote machine.
    if (!is_valid_job_id(job_id))
        return Error("invalid job id");
    // The id's characters leave nothing for the remote shell to expand inside single quotes.
    std::string const command = "scancel '" + std::string(job_id) + "'";
    SshOutput const output = TRY(run_ssh_command(host, command, client));
    if (output.code != 0)
        return Error(last_stderr_line(output.stderr_text, "scancel failed"));
    return {};
}

} // namespace tamsu
