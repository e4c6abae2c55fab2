#pragma once

#include "core/compute/machines_file.h"
#include "core/compute/ssh_runner.h"
#include "core/environment/app_env.h"
#include "core/support/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

struct GpuInfo {
    std::string name;
    std::uint64_t mem_total_mib = 0;
    std::uint64_t mem_used_mib = 0;
    std::uint32_t util_pct = 0;
};

// What a probe tells of a machine; the numbers are those the machine printed, unchecked.
struct ComputeProbe {
    bool reachable = false;
    std::optional<std::string> message;
    bool needs_sign_in = false;
    std::optional<std::string> os;
    std::optional<std::uint32_t> cores;
    std::optional<float> load1;
    std::optional<std::uint64_t> mem_total_bytes;
    std::optional<std::uint64_t> mem_avail_bytes;
    std::optional<std::uint64_t> disk_total_bytes;
    std::optional<std::uint64_t> disk_free_bytes;
    std::vector<GpuInfo> gpus;
    std::optional<std::string> slurm;
};

// One line of POSIX shell that prints "KEY value" lines about the machine it runs on.
extern std::string_view const probe_script;

// Reads the script's output; keys it does not know and values that do not read are skipped.
ComputeProbe parse_probe_output(std::string_view output);

// The answer's JSON: twelve keys in their fixed order, `load1` as the shortest decimal of its
// 32-bit value and null when it is not finite.
Json probe_json(ComputeProbe const& probe);

Caps caps_from_probe(ComputeProbe const& probe);

// Runs the script on `host`. An unreachable machine is an answer, not an error; a machine that
// was reached has its caps stored in the machines file (when it is listed there) and the
// workspace's copy refreshed.
Result<ComputeProbe> compute_probe(AppEnv const& env, std::string const& host, SshClient const& client = {});

} // namespace tamsu
