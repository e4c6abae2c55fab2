/*
 * Runs a shell script on a remote machine over SSH and turns the "KEY value" lines it prints into
 * a ComputeProbe. compute_probe() drives this: it sends the script, tells a failed connection from
 * a script that did not run, has the output parsed, and stores the lasting part of the result in
 * the machines file. Both kinds of failure come back as a probe with `reachable` false and a
 * message, while an error from run_ssh_command() itself is passed on.
 */
#include "core/compute/machine_probe.h"

#include "core/compute/numbers.h"
#include "core/support/log_lines.h"
#include "core/support/sh_quoting.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

#include <charconv>
#include <cmath>

namespace tamsu {

// The keys here must match those parse_probe_output() compares. A missing tool costs only its own
// value: without nproc the line is "CORES ", which has no space left once trimmed and is skipped.
// The OS line has to stay unconditional, since compute_probe() takes it as the sign that the
// script ran.
std::string_view const probe_script =
    "echo \"OS $(uname -sr)\"; "
    "echo \"CORES $(nproc 2>/dev/null)\"; "
    "cut -d' ' -f1 /proc/loadavg 2>/dev/null | sed 's/^/LOAD /'; "
    "free -b 2>/dev/null | awk '/^Mem:/{print \"MEMTOTAL\",$2; print \"MEMAVAIL\",$7}'; "
    "df -PB1 \"$HOME\" 2>/dev/null | awk 'NR==2{print \"DISKTOTAL\",$2; print \"DISKFREE\",$4}'; "
    "command -v sbatch >/dev/null 2>&1 && echo \"SLURM $(sbatch --version 2>/dev/null | head -1)\"; "
    "command -v nvidia-smi >/dev/null 2>&1 && nvidia-smi "
    "--query-gpu=name,memory.total,memory.used,utilization.gpu --format=csv,noheader,nounits | sed 's/^/GPU "
    "/'";

namespace {

// What a machine prints is not trusted to be small: texts and the GPU list that go to the screen
// and into the machines file are cut to these.
constexpr std::size_t probe_text_limit = 256;
constexpr std::size_t probe_gpu_limit = 64;

std::string bounded_text(std::string_view value) {
    return std::string(cut_at_char_boundary(value, probe_text_limit));
}

// Needs exactly the four fields of the nvidia-smi query, in its order: "Card, 40960, 1024, 37"
// gives 40960 MiB in total, 1024 used and 37 percent. A number that does not read becomes 0, so
// the card still appears in the list; any other count of fields drops the line.
std::optional<GpuInfo> parse_gpu_line(std::string_view value) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        std::size_t const comma = value.find(',', start);
        // After the last comma `comma` is npos, and the oversized count makes substr take the rest
        // of the text.
        pieces.push_back(trim_white_space(value.substr(start, comma - start)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (pieces.size() != 4)
        return std::nullopt;
    return GpuInfo{bounded_text(pieces[0]), parse_unsigned<std::uint64_t>(pieces[1]).value_or(0),
                   parse_unsigned<std::uint64_t>(pieces[2]).value_or(0),
                   parse_unsigned<std::uint32_t>(pieces[3]).value_or(0)};
}

std::optional<float> parse_float(std::string_view text) {
    // from_chars refuses a leading "+", so one is removed here. For "+-1" it is kept, so that the
    // text fails instead of reading as -1.
    if (text.starts_with('+') && !text.substr(1).starts_with('-'))
        text.remove_prefix(1);
    float value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "0.5x" stops before the "x" and gives nothing.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

Json optional_json(auto const& value) {
    return value ? Json(*value) : Json(nullptr);
}

// The shortest decimal that reads back as the same 32-bit value, as a JSON number.
Json float_json(std::optional<float> value) {
    // from_chars also reads "inf" and "nan", for which JSON has no number.
    if (!value || !std::isfinite(*value))
        return nullptr;
    char buffer[64];
    // Widening the float directly would turn 0.1 into 0.10000000149011612; writing it as "0.1" and
    // reading that as a double keeps the short form.
    auto const written = std::to_chars(buffer, buffer + sizeof buffer, *value);
    double shortest = 0;
    std::from_chars(buffer, written.ptr, shortest);
    return shortest;
}

} // namespace

// Leaves `reachable` false, which compute_probe() sets. When a key is repeated the later line
// replaces the earlier one, except for GPU, where each line that reads adds a card until the limit
// is met.
ComputeProbe parse_probe_output(std::string_view output) {
    ComputeProbe probe;
    for (std::string_view line : log_lines(output)) {
        line = trim_white_space(line);
        std::size_t const space = line.find(' ');
        if (space == std::string_view::npos)
            continue;
        std::string_view const key = line.substr(0, space);
        std::string_view const value = trim_white_space(line.substr(space + 1));
        if (key == "OS")
            probe.os = bounded_text(value);
        else if (key == "CORES")
            probe.cores = parse_unsigned<std::uint32_t>(value);
        else if (key == "LOAD")
            probe.load1 = parse_float(value);
        else if (key == "MEMTOTAL")
            probe.mem_total_bytes = parse_unsigned<std::uint64_t>(value);
        else if (key == "MEMAVAIL")
            probe.mem_avail_bytes = parse_unsigned<std::uint64_t>(value);
        else if (key == "DISKTOTAL")
            probe.disk_total_bytes = parse_unsigned<std::uint64_t>(value);
        else if (key == "DISKFREE")
            probe.disk_free_bytes = parse_unsigned<std::uint64_t>(value);
        else if (key == "SLURM")
            probe.slurm = bounded_text(value);
        else if (key == "GPU" && probe.gpus.size() < probe_gpu_limit)
            if (auto gpu = parse_gpu_line(value))
                probe.gpus.push_back(std::move(*gpu));
    }
    return probe;
}

// Values the machine did not give are written as null instead of being left out, so a reader finds
// the same keys for a reached and an unreached machine.
Json probe_json(ComputeProbe const& probe) {
    Json gpus = Json::array();
    for (GpuInfo const& gpu : probe.gpus)
        gpus.push_back(Json{{"name", gpu.name},
                            {"mem_total_mib", gpu.mem_total_mib},
                            {"mem_used_mib", gpu.mem_used_mib},
                            {"util_pct", gpu.util_pct}});
    Json answer = Json::object();
    answer["reachable"] = probe.reachable;
    answer["message"] = optional_json(probe.message);
    answer["needs_sign_in"] = probe.needs_sign_in;
    answer["os"] = optional_json(probe.os);
    answer["cores"] = optional_json(probe.cores);
    answer["load1"] = float_json(probe.load1);
    answer["mem_total_bytes"] = optional_json(probe.mem_total_bytes);
    answer["mem_avail_bytes"] = optional_json(probe.mem_avail_bytes);
    answer["disk_total_bytes"] = optional_json(probe.disk_total_bytes);
    answer["disk_free_bytes"] = optional_json(probe.disk_free_bytes);
    answer["gpus"] = std::move(gpus);
    answer["slurm"] = optional_json(probe.slurm);
    return answer;
}

// Leaves out what changes from one moment to the next, such as load, free memory and GPU use.
// Names are not merged: two equal cards give two entries.
Caps caps_from_probe(ComputeProbe const& probe) {
    Caps caps{probe.cores, probe.mem_total_bytes, {}, probe.slurm};
    for (GpuInfo const& gpu : probe.gpus)
        caps.gpus.push_back(gpu.name);
    return caps;
}

Result<ComputeProbe> compute_probe(AppEnv const& env, std::string const& host, SshClient const& client) {
    // The login shell reads the command first; a C shell would refuse the script's own syntax.
    SshOutput const output = TRY(run_ssh_command(host, "sh -c " + sh_quoted(probe_script), client));
    // ssh exits with 255 for a failure of its own and otherwise passes on the exit code of the
    // remote command.
    if (output.code == 255) {
        ComputeProbe unreachable;
        if (output.stderr_text.find("Host key verification failed") != std::string::npos)
            unreachable.message = "host key not verified \u2014 run `ssh " + host +
                                  "` once in your terminal to check and accept its fingerprint, then retry";
        else
            unreachable.message = last_stderr_line(output.stderr_text, "connection failed");
        // A needed sign-in has the last word: its message replaces whichever one was chosen above.
        unreachable.needs_sign_in = classify_ssh_failure(output.stderr_text);
        if (unreachable.needs_sign_in)
            unreachable.message = "this machine asks for a password or a one-time code";
        return unreachable;
    }
    // A non-zero code alone is no failure here. The script ends in a test for nvidia-smi, so it
    // exits non-zero on a machine without that tool even though the other lines were printed.
    ComputeProbe probe = parse_probe_output(output.stdout_text);
    // The script's first line is always there once it runs: without it the machine's shell
    // refused to run it, which tells nothing of the machine.
    if (!probe.os && output.code != 0) {
        ComputeProbe not_probed;
        not_probed.message = last_stderr_line(output.stderr_text, "the probe script did not run");
        return not_probed;
    }
    probe.reachable = true;
    // Done after the SSH run, so the lock on the machines file is not held while the remote
    // machine answers. Nothing is reported back, and the probe is returned whether or not its caps
    // could be stored.
    store_probe_caps(env, host, caps_from_probe(probe));
    return probe;
}

} // namespace tamsu
