#pragma once

#include "core/compute/ssh_runner.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// One of the user's queued or running jobs, each field as the queue tool printed it, trimmed.
struct ComputeJob {
    std::string id;
    std::string state;
    std::string time;
    std::string partition;
    std::string name;

    bool operator==(ComputeJob const&) const = default;
};

// The queue tool's run for the remote user's own jobs: one "id|state|time|partition|name" line
// per job, without a header.
extern std::string_view const squeue_command;

// The jobs of the queue tool's output; a name keeps the bars it holds, a line with fewer than
// four bars is dropped.
std::vector<ComputeJob> parse_squeue_output(std::string_view output);
Json job_json(ComputeJob const& job);

// Digits and the characters of array and list ids ("%+,-[]_"); never a quote, blank or shell
// character.
bool is_valid_job_id(std::string_view job_id);

Result<std::vector<ComputeJob>> compute_jobs(std::string_view host, SshClient const& client = {});
// Checks the job id before anything else, then cancels it on `host`.
Result<void> compute_cancel(std::string_view host, std::string_view job_id, SshClient const& client = {});

} // namespace tamsu
